#include "core/commands.h"

#include <cmath>
#include <limits>

#include "core/crash_log.h"

namespace wm {

namespace {

// How a decoder error names the value it got, e.g. `string "yes"` or "integer `-1`".
std::string describe(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case json::value_t::string:
      return "string " + v.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array:
    case json::value_t::binary:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

std::string invalid_type(const json& v, const char* expected) {
  return "invalid type: " + describe(v) + ", expected " + expected;
}
std::string invalid_value(const json& v, const char* expected) {
  return "invalid value: " + describe(v) + ", expected " + expected;
}

// An integer in [lo, hi], or the decoder's message. Floats are refused outright, even 1.0:
// a fraction is never silently truncated.
template <class T>
std::optional<std::string> check_integer(const json& v, const char* expected, T& out) {
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) return invalid_value(v, expected);
    out = static_cast<T>(u);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    const int64_t i = v.get<int64_t>();
    if constexpr (std::is_unsigned_v<T>) {
      if (i < 0) return invalid_value(v, expected);
      if (static_cast<uint64_t>(i) > static_cast<uint64_t>(std::numeric_limits<T>::max()))
        return invalid_value(v, expected);
    } else {
      if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
          i > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return invalid_value(v, expected);
    }
    out = static_cast<T>(i);
    return std::nullopt;
  }
  return invalid_type(v, expected);
}

}  // namespace

Args::Args(std::string command, const json& args, bool bytes_payload)
    : command_(std::move(command)), args_(args), bytes_payload_(bytes_payload) {}

void Args::fail(const char* key, const std::string& message) const {
  throw ArgError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + message);
}

const json* Args::raw(const char* key, bool required) const {
  if (bytes_payload_)
    fail(key, "command " + command_ + " expected a value for key " + key +
                  " but the IPC call used a bytes payload");
  const json* value = nullptr;
  if (args_.is_object()) {
    auto it = args_.find(key);
    if (it != args_.end()) value = &*it;
  }
  if (value == nullptr) {
    if (required) fail(key, "command " + command_ + " missing required key " + key);
    return nullptr;
  }
  // A required argument that is null is a value of the wrong kind, reported by its decoder.
  if (value->is_null() && !required) return nullptr;
  return value;
}

std::string Args::text(const char* key) const {
  const json& v = *raw(key, true);
  if (!v.is_string()) fail(key, invalid_type(v, "a string"));
  return v.get<std::string>();
}
std::optional<std::string> Args::opt_text(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_string()) fail(key, invalid_type(*v, "a string"));
  return v->get<std::string>();
}

bool Args::boolean(const char* key) const {
  const json& v = *raw(key, true);
  if (!v.is_boolean()) fail(key, invalid_type(v, "a boolean"));
  return v.get<bool>();
}
std::optional<bool> Args::opt_boolean(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_boolean()) fail(key, invalid_type(*v, "a boolean"));
  return v->get<bool>();
}

#define WM_INTEGER_GETTERS(NAME, OPT_NAME, TYPE, EXPECTED)                      \
  TYPE Args::NAME(const char* key) const {                                      \
    const json& v = *raw(key, true);                                            \
    TYPE out{};                                                                 \
    if (auto error = check_integer<TYPE>(v, EXPECTED, out)) fail(key, *error);  \
    return out;                                                                 \
  }                                                                             \
  std::optional<TYPE> Args::OPT_NAME(const char* key) const {                   \
    const json* v = raw(key, false);                                            \
    if (v == nullptr) return std::nullopt;                                      \
    TYPE out{};                                                                 \
    if (auto error = check_integer<TYPE>(*v, EXPECTED, out)) fail(key, *error); \
    return out;                                                                 \
  }

WM_INTEGER_GETTERS(u64, opt_u64, uint64_t, "u64")
WM_INTEGER_GETTERS(u32, opt_u32, uint32_t, "u32")
WM_INTEGER_GETTERS(i32, opt_i32, int32_t, "i32")
#undef WM_INTEGER_GETTERS

namespace {
std::optional<std::string> check_f64(const json& v, double& out) {
  if (!v.is_number()) return invalid_type(v, "f64");
  out = v.get<double>();
  return std::nullopt;
}
std::optional<std::string> check_f32(const json& v, float& out) {
  if (!v.is_number()) return invalid_type(v, "f32");
  const double d = v.get<double>();
  if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
    return invalid_value(v, "f32");
  out = static_cast<float>(d);
  return std::nullopt;
}
}  // namespace

float Args::f32(const char* key) const {
  const json& v = *raw(key, true);
  float out = 0;
  if (auto error = check_f32(v, out)) fail(key, *error);
  return out;
}
std::optional<float> Args::opt_f32(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  float out = 0;
  if (auto error = check_f32(*v, out)) fail(key, *error);
  return out;
}
double Args::f64(const char* key) const {
  const json& v = *raw(key, true);
  double out = 0;
  if (auto error = check_f64(v, out)) fail(key, *error);
  return out;
}
std::optional<double> Args::opt_f64(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  double out = 0;
  if (auto error = check_f64(*v, out)) fail(key, *error);
  return out;
}

std::vector<uint8_t> Args::bytes(const char* key) const {
  const json& v = *raw(key, true);
  if (!v.is_array()) fail(key, invalid_type(v, "a sequence"));
  std::vector<uint8_t> out;
  out.reserve(v.size());
  for (const json& element : v) {
    uint8_t b = 0;
    if (auto error = check_integer<uint8_t>(element, "u8", b)) fail(key, *error);
    out.push_back(b);
  }
  return out;
}

std::optional<std::map<std::string, std::string>> Args::opt_text_map(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  if (!v->is_object()) fail(key, invalid_type(*v, "a map"));
  std::map<std::string, std::string> out;
  for (const auto& [name, value] : v->items()) {
    if (!value.is_string()) fail(key, invalid_type(value, "a string"));
    out.emplace(name, value.get<std::string>());
  }
  return out;
}

json Args::any(const char* key) const { return *raw(key, true); }

std::optional<json> Args::opt_any(const char* key) const {
  const json* v = raw(key, false);
  if (v == nullptr) return std::nullopt;
  return *v;
}

void CommandTable::add(std::string name, Runs runs, Handler handler) {
  if (!handler) fault("command " + name + " registered without a handler");
  auto [it, inserted] = entries_.emplace(name, Entry{runs, std::move(handler)});
  (void)it;
  if (!inserted) fault("command " + name + " is registered twice");
}

const CommandTable::Entry* CommandTable::find(std::string_view name) const {
  auto it = entries_.find(name);
  return it == entries_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(entries_.size());
  for (const auto& [name, entry] : entries_) out.push_back(name);
  return out;
}

}  // namespace wm
