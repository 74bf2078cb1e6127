// The front end's files, compiled into the program: looked up by request path, decoded on
// demand. The table itself is generated at build time (src/shell/assets).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wm::shell {

struct AssetResponse {
  int status = 200;
  std::string mime;  // content type
  std::vector<uint8_t> body;
  std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
};

class AssetTable {
 public:
  virtual ~AssetTable() = default;
  // Resolves a request path ("/", "/_app/x.js", "/it/settings", percent-encoded or not) to a
  // response, with the fallback rules applied; none when nothing at all can be served.
  // Thread-safe: the scheme handler decodes off the main thread.
  virtual std::optional<AssetResponse> get(std::string_view request_path) const = 0;
  // Every packed path, for tests and tooling.
  virtual std::vector<std::string> paths() const = 0;
};

}  // namespace wm::shell
