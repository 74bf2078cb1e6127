/*
 * Runs one HTTP request on a fresh libcurl handle and turns the outcome into a Response or an
 * Error. perform checks the caller's strings, sets the options and blocks in curl_easy_perform,
 * which calls on_header and on_body on the same thread. Both write into a Transfer on perform's
 * stack, and they stop a transfer by returning 0. Since libcurl reports such a stop as a plain
 * write error, they set a flag first, and perform reads the flags before it looks at the curl
 * code.
 */
#include "net/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>

namespace wm::net {

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which
// bytes from 0x80 up would be where char is signed.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The result points into the argument's storage. CR and LF are cut at the back only, where libcurl
// leaves a header's line ending.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

void global_init() {
  static std::once_flag once;
  // Threads that make their first requests at once wait here until the one global initialisation
  // is over.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the callbacks share with perform. The request is borrowed, so it must outlive the transfer.
struct Transfer {
  const Request* request = nullptr;
  CURL* easy = nullptr;
  bool stopped_at_status = false;
  Response response;
  // Counts bytes after decompression, while total is the length declared for the encoded body, so
  // with a compressed answer received can pass total.
  uint64_t received = 0;
  std::optional<uint64_t> total;
  bool too_large = false;
  bool aborted = false;
};

// libcurl calls this once for each complete header line. The data has no terminating NUL, so its
// length comes from size * count alone.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  std::string_view line(data, n);
  // A new status line starts another response (a redirect, 100 Continue): only the last one's
  // headers are kept.
  if (line.starts_with("HTTP/")) {
    t->response.headers.clear();
    // A redirect's declared length must not be reported as the length of the final body.
    t->total.reset();
    return n;
  }
  if (trim(line).empty()) {
    // The blank line after a response's headers: the status is known.
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    // With follow_redirects on, a 302 counts as interim and read_body is not asked; with it off,
    // the same 302 is the final answer and read_body decides.
    const bool interim = status < 200 || (t->request->follow_redirects && status / 100 == 3);
    if (!interim && t->request->read_body && !t->request->read_body(status)) {
      // Returning 0 makes curl_easy_perform fail; this flag tells perform to treat that failure as
      // a success with an empty body.
      t->stopped_at_status = true;
      return 0;
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos) return n;
  std::string name = lower(trim(line.substr(0, colon)));
  std::string value(trim(line.substr(colon + 1)));
  if (name == "content-length") {
    uint64_t v = 0;
    bool digits = !value.empty();
    for (char c : value) {
      // The limit is tested before multiplying: at (UINT64_MAX - 9) / 10 even a following 9 still
      // fits, so v cannot wrap. A sign, a blank or a list such as "12, 12" also ends the parse and
      // leaves total as it was.
      if (c < '0' || c > '9' || v > (UINT64_MAX - 9) / 10) {
        digits = false;
        break;
      }
      v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (digits) t->total = v;
  }
  // Repeated headers are kept as separate entries, and Response::header returns the first.
  t->response.headers.emplace_back(std::move(name), std::move(value));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  // Tested before the chunk is used, so a chunk that crosses the limit is dropped whole and
  // on_data never sees it. With max_body 100 and 90 received, 10 more bytes pass and 11 end the
  // transfer.
  if (t->received + n > t->request->max_body) {
    t->too_large = true;
    return 0;
  }
  t->received += n;
  if (t->request->on_data) {
    if (!t->request->on_data(std::string_view(data, n))) {
      t->aborted = true;
      return 0;
    }
  } else {
    t->response.body.append(data, n);
  }
  // Comes after the chunk has been delivered, so the reported count covers only bytes already
  // stored or accepted by on_data.
  if (t->request->on_progress) t->request->on_progress(t->received, t->total);
  return n;
}

// Sorts libcurl's own failures. Stops made by the callbacks arrive as a write error, which would
// land in Other, so perform handles those before calling this.
ErrorKind kind_of(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return ErrorKind::Timeout;
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
      return ErrorKind::Connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return ErrorKind::Tls;
    case CURLE_FILESIZE_EXCEEDED:
      return ErrorKind::TooLarge;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return ErrorKind::InvalidRequest;
    default:
      return ErrorKind::Other;
  }
}

// Frees the handle on every way out of perform, the early error returns included.
struct EasyDeleter {
  void operator()(CURL* h) const { curl_easy_cleanup(h); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

Error invalid(std::string message) { return Error{ErrorKind::InvalidRequest, std::move(message)}; }

}  // namespace

std::optional<std::string> Response::header(std::string_view name) const {
  // Stored names are already lower case, so folding the wanted name once is enough.
  const std::string key = lower(name);
  for (const auto& [n, v] : headers)
    if (n == key) return v;
  return std::nullopt;
}

bool is_header_safe(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up would be negative where char is signed and fail the
    // test below 0x20, refusing UTF-8 text.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7f) return false;
  }
  return true;
}

namespace {

// Only whole multiples are shortened, so the text stays exact: 16777216 gives "16 MiB", 1572864
// gives "1572864 bytes".
std::string size_text(uint64_t bytes) {
  constexpr uint64_t kMiB = 1024 * 1024;
  if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

}  // namespace

Result perform(const Request& request) {
  global_init();
  for (const auto& [name, value] : request.headers) {
    // is_header_safe lets TAB through, so it is excluded here together with the blank and the
    // colon; a colon inside a name would move the point where name and value are split.
    if (name.empty() || !is_header_safe(name) || name.find_first_of(":\t ") != std::string::npos)
      return invalid("invalid header name");
    if (!is_header_safe(value)) return invalid("invalid value for header " + name);
  }
  if (!is_header_safe(request.user_agent)) return invalid("invalid value for header User-Agent");
  // The explicit length 4 keeps the NUL in the set, as a plain literal would end there. A NUL in
  // the URL would otherwise cut it short at c_str().
  if (request.url.find_first_of(std::string_view("\r\n\0 ", 4)) != std::string::npos)
    return invalid("invalid URL");

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return Error{ErrorKind::Other, "the HTTP client could not be created"};
  CURL* h = easy.get();
  Transfer t;
  t.request = &request;
  t.easy = h;
  // libcurl writes its detailed message here during the transfer. It may write none, so the buffer
  // starts out empty.
  char detail[CURL_ERROR_SIZE] = {};

  const char* protocols = request.allow_http ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.https_redirects_only ? "https" : protocols);
  // Keeps libcurl from using signals for its timeouts, which does not work reliably in a program
  // with several threads.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, request.follow_redirects ? 1L : 0L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  // Zero here selects libcurl's default connect limit, unlike the whole-request timeout, where
  // zero means none.
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout.count()));
  // Ends the request as soon as the declared length is too big. on_body still counts what arrives,
  // which covers answers without a length and compressed ones that grow.
  if (request.refuse_declared_length)
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_body));
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");  // whatever libcurl can decode
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
  if (!request.user_agent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  if (!request.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file.c_str());

  if (request.method == "GET") {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else {
    if (request.method.empty() || !is_header_safe(request.method) ||
        request.method.find(' ') != std::string::npos)
      return invalid("invalid method");
    // CUSTOMREQUEST changes only the verb; the POSTFIELDS options below make libcurl send a body.
    // For POST they already give the right verb.
    if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.method != "GET" && request.method != "HEAD") {
    // The explicit size lets the body hold NUL bytes, where libcurl would otherwise measure it as
    // a C string. The bytes are not copied, so request.body must stay unchanged until the transfer
    // ends.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
  }

  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& [name, value] : request.headers) {
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    // The append copies the text and, for a list that is not empty, returns the same head. On
    // failure the old list remains owned and is freed; on success it must be released before
    // reset, which would otherwise free the list just extended.
    curl_slist* next = curl_slist_append(list.get(), line.c_str());
    if (!next) return Error{ErrorKind::Other, "out of memory"};
    list.release();
    list.reset(next);
  }
  // libcurl adds "Expect: 100-continue" to larger bodies; servers of ours never want it.
  if (request.method != "GET" && request.method != "HEAD") {
    // A name with nothing after the colon removes a header libcurl would add itself. Failure is
    // tolerated here, since the request still works with the Expect header.
    curl_slist* next = curl_slist_append(list.get(), "Expect:");
    if (next) {
      list.release();
      list.reset(next);
    }
  }
  if (!request.default_form_type && request.method != "GET" && request.method != "HEAD") {
    // Checked without regard to case, because the caller's names are kept as given. Only when none
    // matches is libcurl's default removed.
    const bool typed = std::any_of(request.headers.begin(), request.headers.end(),
                                   [](const auto& hv) { return lower(hv.first) == "content-type"; });
    if (!typed) {
      curl_slist* next = curl_slist_append(list.get(), "Content-Type:");
      if (!next) return Error{ErrorKind::Other, "out of memory"};
      list.release();
      list.reset(next);
    }
  }
  // libcurl keeps the pointer without copying the list, so the list must live until the transfer
  // is over.
  if (list) curl_easy_setopt(h, CURLOPT_HTTPHEADER, list.get());

  const CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK && !t.stopped_at_status) {
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) status = 0;  // an interim answer (100 Continue) is no answer
    // The flags come before the curl code because the code for a callback's stop does not say why
    // it stopped.
    if (t.too_large || code == CURLE_FILESIZE_EXCEEDED)
      return Error{ErrorKind::TooLarge, "the answer is larger than " + size_text(request.max_body), status};
    if (t.aborted) return Error{ErrorKind::Aborted, "the transfer was stopped", status};
    std::string message = curl_easy_strerror(code);
    // The detail is added only when it says more than the general text, which avoids "x: x".
    if (detail[0] != '\0' && message != detail) message += ": " + std::string(detail);
    return Error{kind_of(code), std::move(message), status};
  }
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  t.response.status = status;
  // The string belongs to the handle, so it is copied before the handle is freed on return.
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    t.response.effective_url = effective;
  return std::move(t.response);
}

std::string_view reason_phrase(long status) {
  struct Phrase {
    long status;
    std::string_view text;
  };
  // Static storage lets the returned views outlive the call. The numbers have gaps, so the table
  // is searched, not indexed.
  static constexpr Phrase kPhrases[] = {
      {100, "Continue"},
      {101, "Switching Protocols"},
      {102, "Processing"},
      {103, "Early Hints"},
      {200, "OK"},
      {201, "Created"},
      {202, "Accepted"},
      {203, "Non-Authoritative Information"},
      {204, "No Content"},
      {205, "Reset Content"},
      {206, "Partial Content"},
      {207, "Multi-Status"},
      {208, "Already Reported"},
      {226, "IM Used"},
      {300, "Multiple Choices"},
      {301, "Moved Permanently"},
      {302, "Found"},
      {303, "See Other"},
      {304, "Not Modified"},
      {305, "Use Proxy"},
      {307, "Temporary Redirect"},
      {308, "Permanent Redirect"},
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {418, "I'm a teapot"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& p : kPhrases)
    if (p.status == status) return p.text;
  return "<unknown status code>";
}

// An unlisted number still gives a text: 299 becomes "299 <unknown status code>".
std::string status_text(long status) {
  return std::to_string(status) + " " + std::string(reason_phrase(status));
}

}  // namespace wm::net
