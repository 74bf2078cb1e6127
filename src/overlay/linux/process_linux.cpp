/*
 * Answers questions about a process from the texts under /proc/<pid>. The functions that take a
 * pid refuse 0, read what they need and hand it to parsers that touch no file. A failed read or a
 * missing field comes back as an empty optional, which callers must keep apart from a real answer
 * such as false. Nothing is cached, so two calls may see different states of the same process.
 */
#include "overlay/linux/process_linux.h"

#include <limits.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace wm::overlay::linux_proc {
namespace {

// Copies the stream to its end instead of asking for a size first, since /proc files report a size
// of 0. An empty file gives an empty string, not none: inserting nothing sets the fail bit on s,
// and only in is tested.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

// Cuts at either slash because both Linux and Windows paths arrive here. The result is a view into
// the caller's text.
std::string_view base_name(std::string_view path) {
  if (const auto cut = path.find_last_of("\\/"); cut != std::string_view::npos) path.remove_prefix(cut + 1);
  return path;
}

bool ends_with_exe(std::string_view s) {
  if (s.size() < 4) return false;
  std::string tail(s.substr(s.size() - 4));
  for (char& c : tail)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return tail == ".exe";
}

// "Z:/g.exe" has a drive, "Z:g.exe" does not: the slash after the colon is required.
bool has_drive(std::string_view s) {
  return s.size() >= 3 && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z')) && s[1] == ':' &&
         (s[2] == '\\' || s[2] == '/');
}

std::string proc(uint32_t pid, const char* file) { return "/proc/" + std::to_string(pid) + "/" + file; }

}  // namespace

// Empty arguments in the middle are kept, so positions stay true: "a\0\0b\0" gives "a", "" and
// "b", and the final NUL adds no fourth entry.
std::vector<std::string> split_nul(std::string_view bytes) {
  std::vector<std::string> out;
  while (!bytes.empty()) {
    const size_t nul = bytes.find('\0');
    out.emplace_back(bytes.substr(0, nul));
    if (nul == std::string_view::npos) break;
    bytes.remove_prefix(nul + 1);
  }
  return out;
}

bool is_wine_loader(std::string_view path) {
  const auto name = base_name(path);
  return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

std::optional<std::string> executable_from(const std::vector<std::string>& args,
                                           const std::optional<std::string>& exe_link) {
  // Either sign is enough, as the first argument may be rewritten and the link may be unreadable.
  const bool loader = (!args.empty() && is_wine_loader(args[0])) || (exe_link && is_wine_loader(*exe_link));
  // A loader that has rewritten its arguments shows the Windows program first.
  if (!args.empty() && ends_with_exe(args[0]) && (loader || has_drive(args[0]))) return args[0];
  // With "wine64" and "Z:\g.exe" as arguments the second is the answer. If none ends in ".exe",
  // the link is returned, even when it names the loader itself.
  if (loader) {
    for (size_t i = 1; i < args.size(); ++i)
      if (ends_with_exe(args[i])) return args[i];
  }
  return exe_link;
}

std::optional<uint32_t> effective_uid_from_status(std::string_view status) {
  while (!status.empty()) {
    const size_t nl = status.find('\n');
    std::string_view line = status.substr(0, nl);
    // A last line without a newline empties the view, which ends the loop.
    status = nl == std::string_view::npos ? std::string_view{} : status.substr(nl + 1);
    if (!line.starts_with("Uid:")) continue;
    std::istringstream fields{std::string(line.substr(4))};
    // The real id comes first and the effective one second: "Uid: 1000 0 0 0" gives 0.
    unsigned long real = 0, effective = 0;
    if (!(fields >> real >> effective) || effective > UINT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(effective);
  }
  return std::nullopt;
}

std::optional<std::string> environ_value(std::string_view environ, std::string_view name) {
  for (const auto& entry : split_nul(environ)) {
    // The size test keeps the index of '=' in range, and the '=' test stops "HOME" from matching
    // "HOMEPATH=x". "HOME=" gives an empty string, not none.
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
      return entry.substr(name.size() + 1);
  }
  return std::nullopt;
}

std::optional<std::string> wine_prefix_from_environ(std::string_view environ) {
  // A variable that is set but empty counts as unset here and falls through to the next choice.
  if (auto p = environ_value(environ, "WINEPREFIX"); p && !p->empty()) return p;
  if (auto c = environ_value(environ, "STEAM_COMPAT_DATA_PATH"); c && !c->empty()) {
    std::string out = *c;
    if (out.back() != '/') out.push_back('/');
    return out + "pfx";
  }
  if (auto h = environ_value(environ, "HOME"); h && !h->empty()) {
    std::string out = *h;
    if (out.back() != '/') out.push_back('/');
    return out + ".wine";
  }
  return std::nullopt;
}

std::optional<std::string> process_executable(uint32_t pid) {
  if (pid == 0) return std::nullopt;
  std::optional<std::string> link;
  char buf[PATH_MAX];
  const ssize_t n = ::readlink(proc(pid, "exe").c_str(), buf, sizeof buf);
  // readlink adds no NUL and cuts long targets silently, so a result that fills the buffer may be
  // incomplete and is dropped.
  if (n > 0 && static_cast<size_t>(n) < sizeof buf) link = std::string(buf, static_cast<size_t>(n));
  const auto cmdline = read_file(proc(pid, "cmdline"));
  // An unreadable cmdline becomes an empty argument list, which leaves the link as the only
  // possible answer.
  return executable_from(cmdline ? split_nul(*cmdline) : std::vector<std::string>{}, link);
}

std::optional<std::string> wine_prefix_of_process(uint32_t pid) {
  if (pid == 0) return std::nullopt;
  const auto environ = read_file(proc(pid, "environ"));
  if (!environ) return std::nullopt;
  return wine_prefix_from_environ(*environ);
}

std::optional<bool> process_above_us(uint32_t pid) {
  if (pid == 0) return std::nullopt;
  const auto status = read_file(proc(pid, "status"));
  if (!status) return std::nullopt;
  const auto uid = effective_uid_from_status(*status);
  if (!uid) return std::nullopt;
  const uid_t self = ::geteuid();
  // Root is below nobody; anyone else is below root and beside every other user.
  return self != 0 && *uid != self;
}

}  // namespace wm::overlay::linux_proc
