// The host's HTTP client: one libcurl easy handle per request, nothing shared between calls.
//
// Every request has a whole-request and a connect time limit, and the body is capped while it
// streams in, so a slow or hostile server can neither hang a command nor fill memory. Headers
// are those of the final response only: the ones of redirects on the way are dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace wm::net {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Request {
  std::string method = "GET";
  std::string url;
  // Sent as given; a name or value holding a control byte (TAB in a value aside) makes the
  // request invalid (nothing is sent), so outside text can neither add headers nor smuggle
  // bytes a server would read differently.
  Headers headers;
  std::string body;
  // Empty: no User-Agent header.
  std::string user_agent;
  // From the start of connecting to the end of the body; zero means no limit.
  std::chrono::milliseconds timeout{20000};
  std::chrono::milliseconds connect_timeout{10000};
  // The most body bytes taken in; more ends the request with ErrorKind::TooLarge.
  uint64_t max_body = 16u * 1024 * 1024;
  bool follow_redirects = true;
  // Only "https" (and "http" when allow_http) addresses are fetched, on every hop.
  bool allow_http = true;
  // Redirects are followed only to "https" addresses, whatever allow_http says of the first.
  bool https_redirects_only = false;
  // When false, a declared Content-Length above max_body does not end the request before the
  // body: only the bytes that really arrive are counted (servers that announce wrongly).
  bool refuse_declared_length = true;
  // When false, a body sent without a Content-Type of the caller's goes without one, instead of
  // libcurl's default form type.
  bool default_form_type = true;
  // A certificate authority file trusted instead of the system store (test servers).
  std::string ca_file;
  // When set, body bytes go here as they arrive instead of into Response::body; returning
  // false stops the transfer (ErrorKind::Aborted).
  std::function<bool(std::string_view chunk)> on_data;
  // Called as bytes arrive with the count so far and the announced length when known.
  std::function<void(uint64_t received, std::optional<uint64_t> total)> on_progress;
  // Asked once the final answer's status and headers are in: false answers at once with them
  // and an empty body, without waiting for a body the caller will not read.
  std::function<bool(long status)> read_body;
};

struct Response {
  long status = 0;
  // Final response's headers, names lower-cased, in the order received.
  Headers headers;
  std::string body;
  std::string effective_url;

  // The first header of that name (any case), if any.
  std::optional<std::string> header(std::string_view name) const;
  bool ok() const { return status >= 200 && status <= 299; }
};

enum class ErrorKind { InvalidRequest, Timeout, Connect, Tls, TooLarge, Aborted, Other };

struct Error {
  ErrorKind kind = ErrorKind::Other;
  std::string message;  // a readable description, for the commands' error texts
  // The final response's status when one had arrived before the failure (its body broke off
  // or was too large), else 0.
  long status = 0;
};

using Result = std::variant<Response, Error>;

// Runs one request on the calling thread (never the main thread: it blocks).
Result perform(const Request& request);

// The standard reason phrase of a status ("Not Found"), or "<unknown status code>".
std::string_view reason_phrase(long status);

// "404 Not Found": the number, a blank and the reason phrase.
std::string status_text(long status);

// True when text can go into a header value unchanged: no control byte but TAB, and no DEL.
bool is_header_safe(std::string_view text);

}  // namespace wm::net
