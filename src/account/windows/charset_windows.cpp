// Character sets through the system's code pages, found by their common labels. Single-byte
// code pages go byte by byte, so that a byte the code page leaves undefined becomes U+FFFD on
// its own; ASCII and UTF-16 are decoded here, since the system's versions of them don't replace.
#include <windows.h>

#include <string_view>

#include "account/charset.h"
#include "core/windows/wide.h"
#include "text/utf16.h"

namespace wm::account {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

enum class Kind { Ascii, Utf16Le, Utf16Be, Utf16, SingleByte, MultiByte };

struct Charset {
  Kind kind;
  UINT code_page = 0;
};

std::optional<unsigned> number_after(std::string_view label, std::string_view prefix) {
  if (!label.starts_with(prefix) || label.size() == prefix.size() || label.size() > prefix.size() + 5)
    return std::nullopt;
  unsigned n = 0;
  for (char c : label.substr(prefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  return n;
}

std::optional<Charset> charset_of(std::string_view label) {
  for (std::string_view ascii : {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us"})
    if (label == ascii) return Charset{Kind::Ascii};
  if (label == "utf-16le") return Charset{Kind::Utf16Le};
  if (label == "utf-16be") return Charset{Kind::Utf16Be};
  if (label == "utf-16") return Charset{Kind::Utf16};
  if (label == "latin1" || label == "l1") return Charset{Kind::SingleByte, 28591};
  for (std::string_view iso : {"iso-8859-", "iso8859-", "iso_8859-"})
    if (auto n = number_after(label, iso); n && *n >= 1 && *n <= 15 && *n != 12)
      return Charset{Kind::SingleByte, 28590 + *n};
  for (std::string_view windows : {"windows-", "cp"})
    if (auto n = number_after(label, windows)) {
      if (*n >= 1250 && *n <= 1258) return Charset{Kind::SingleByte, *n};
      if (*n == 437 || *n == 850 || *n == 852 || *n == 866 || *n == 874) return Charset{Kind::SingleByte, *n};
      if (*n == 932 || *n == 936 || *n == 949 || *n == 950) return Charset{Kind::MultiByte, *n};
    }
  if (label == "ibm866") return Charset{Kind::SingleByte, 866};
  if (label == "koi8-r") return Charset{Kind::SingleByte, 20866};
  if (label == "koi8-u") return Charset{Kind::SingleByte, 21866};
  if (label == "shift_jis" || label == "sjis" || label == "windows-31j") return Charset{Kind::MultiByte, 932};
  if (label == "gbk" || label == "gb2312") return Charset{Kind::MultiByte, 936};
  if (label == "gb18030") return Charset{Kind::MultiByte, 54936};
  if (label == "big5") return Charset{Kind::MultiByte, 950};
  if (label == "euc-kr") return Charset{Kind::MultiByte, 949};
  if (label == "euc-jp") return Charset{Kind::MultiByte, 20932};
  return std::nullopt;
}

std::string from_utf16(std::string_view body, bool big_endian) {
  std::u16string units;
  units.reserve(body.size() / 2);
  for (size_t i = 0; i + 1 < body.size(); i += 2) {
    const auto a = static_cast<unsigned char>(body[i]), b = static_cast<unsigned char>(body[i + 1]);
    units.push_back(static_cast<char16_t>(big_endian ? (a << 8) | b : (b << 8) | a));
  }
  std::string out = text::utf16_to_utf8(units);
  if (body.size() % 2 != 0) out += kReplacement;  // half a unit at the end
  return out;
}

}  // namespace

std::optional<std::string> convert_to_utf8(std::string_view body, const std::string& label) {
  const auto charset = charset_of(label);
  if (!charset) return std::nullopt;
  std::string out;
  switch (charset->kind) {
    case Kind::Ascii:
      for (char c : body) {
        if (static_cast<unsigned char>(c) < 0x80) {
          out += c;
        } else {
          out += kReplacement;
        }
      }
      return out;
    case Kind::Utf16Le:
      return from_utf16(body, false);
    case Kind::Utf16Be:
      return from_utf16(body, true);
    case Kind::Utf16:
      // By its byte-order mark, else big-endian.
      if (body.starts_with("\xFF\xFE")) return from_utf16(body.substr(2), false);
      if (body.starts_with("\xFE\xFF")) return from_utf16(body.substr(2), true);
      return from_utf16(body, true);
    case Kind::SingleByte: {
      if (!IsValidCodePage(charset->code_page)) return std::nullopt;
      for (char c : body) {
        wchar_t wide[2];
        const int n = MultiByteToWideChar(charset->code_page, MB_ERR_INVALID_CHARS, &c, 1, wide, 2);
        if (n > 0) {
          out += win::narrow(std::wstring_view(wide, static_cast<size_t>(n)));
        } else {
          out += kReplacement;
        }
      }
      return out;
    }
    case Kind::MultiByte: {
      if (!IsValidCodePage(charset->code_page)) return std::nullopt;
      if (body.empty()) return out;
      const int size = static_cast<int>(std::min<size_t>(body.size(), 0x7FFFFFFF));
      const int n = MultiByteToWideChar(charset->code_page, 0, body.data(), size, nullptr, 0);
      if (n <= 0) return std::nullopt;
      std::wstring wide(static_cast<size_t>(n), L'\0');
      MultiByteToWideChar(charset->code_page, 0, body.data(), size, wide.data(), n);
      return win::narrow(wide);
    }
  }
  return std::nullopt;
}

}  // namespace wm::account
