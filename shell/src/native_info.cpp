/*
 * Builds the script that runs first in every page of the program: a frozen, read-only global
 * property carrying the host description, followed by the boot script. Each description value is
 * checked against a small alphabet before it is pasted into the script. A bad value stops start-up
 * with a StartupError that shows the value in escaped form.
 */
#include <algorithm>

#include "pw/shell/shell.hpp"

namespace pw::shell {
namespace {

// The values are written into the script raw, so only a safe alphabet is allowed.
bool valid_value(std::string_view value) {
  // A value must be non-empty, at most 64 characters, and made of letters, digits and + - . _
  // only. Quotes and backslashes are excluded, so a value cannot end its string literal in the
  // script.
  return !value.empty() && value.size() <= 64 && std::all_of(value.begin(), value.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.' || c == '_';
  });
}

// The value as a debugging form: quoted, with quotes, backslashes and controls escaped.
std::string debug_form(std::string_view value) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : value) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      // A control byte becomes \x and two lowercase hex digits, so a newline (0x0a) is written
      // \x0a.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string native_info_script(const NativeInfo& info) {
  for (const std::string* value : {&info.platform, &info.version, &info.shell, &info.channel}) {
    if (!valid_value(*value)) {
      throw StartupError(std::string(diagnostic_prefix) + "unexpected host description value " +
                         debug_form(*value));
    }
  }
  return "Object.defineProperty(globalThis,'__zelNativeInfo',{value:Object.freeze("
         "{\"native\":true,\"platform\":\"" + info.platform + "\",\"version\":\"" + info.version +
         "\",\"shell\":\"" + info.shell + "\",\"channel\":\"" + info.channel +
         "\"}),writable:false,configurable:false,enumerable:false});";
}

std::string initialization_script(const NativeInfo& info) {
  // The host description comes first, so the property exists when the boot script runs.
  std::string script = native_info_script(info);
  script += '\n';
  script += boot_script();
  return script;
}

}  // namespace pw::shell
