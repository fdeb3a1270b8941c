/*
 * Turns a JSON value into an error context value. Strings, numbers (as double) and null pass
 * directly. Anything else, booleans included, becomes compact JSON text, written by walking an
 * explicit stack of frames rather than by recursion.
 */
#include "json_context.h"

#include <string>
#include <vector>

namespace pw::page {

namespace {

using Json = nlohmann::json;

// Compact JSON text without recursion: a sender's value may nest as deep as it likes.
std::string dumpIteratively(const Json& root) {
  // One open array or object: the value, its next child, and whether a comma is due before that
  // child.
  struct Frame {
    const Json* value;
    Json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Frame> stack;
  const auto open = [&](const Json& value) {
    if (value.is_object() || value.is_array()) {
      out += value.is_object() ? '{' : '[';
      stack.push_back({&value, value.cbegin(), true});
    } else {
      // Scalars use the library's compact dump, with invalid UTF-8 replaced instead of throwing.
      out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
  };
  open(root);
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const bool object = frame.value->is_object();
    if (frame.next == frame.value->cend()) {
      out += object ? '}' : ']';
      stack.pop_back();
      continue;
    }
    if (!frame.first) out += ',';
    frame.first = false;
    if (object) {
      // The key is wrapped in a JSON string so it is quoted and escaped; {"a":[1]} comes out as
      // {"a":[1]}.
      out += Json(frame.next.key()).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      out += ':';
    }
    const Json& child = *frame.next;
    ++frame.next;
    open(child);  // may grow the stack; `frame` is not used again
  }
  return out;
}

}  // namespace

md::ContextValue contextValueOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.get<double>();
  if (value.is_null()) return nullptr;
  return md::RawJson{dumpIteratively(value)};
}

}  // namespace pw::page
