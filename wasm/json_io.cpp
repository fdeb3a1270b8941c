#include "json_io.h"

#include <cmath>
#include <limits>

namespace pw::wasm {

Json parseRequest(std::string_view request) {
  Json parsed = Json::parse(request.begin(), request.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) badRequest("the request is not a JSON object");
  return parsed;
}

void badRequest(const std::string& message) {
  throw md::ContractError("wasm/bad-request", "pagewright core: " + message);
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

const std::string* stringOf(const Json* value) {
  return value && value->is_string() ? value->get_ptr<const std::string*>() : nullptr;
}

bool flag(const Json& object, const char* key, bool fallback) {
  const Json* value = member(object, key);
  return value && value->is_boolean() ? value->get<bool>() : fallback;
}

std::optional<double> number(const Json* value) {
  if (!value) return std::nullopt;
  if (value->is_number()) return value->get<double>();
  if (const std::string* text = stringOf(value)) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (*text == "Infinity") return kInfinity;
    if (*text == "-Infinity") return -kInfinity;
    if (*text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> strings(const Json* value) {
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const Json& item : *value) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

namespace {

// Compact JSON text without recursion: a caller's value may nest as deep as it likes.
std::string dumpIteratively(const Json& root) {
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
      out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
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
      out += Json(frame.next.key()).dump(-1, ' ', false, Json::error_handler_t::replace);
      out += ':';
    }
    const Json& child = *frame.next;
    ++frame.next;
    open(child);  // may grow the stack; `frame` is not used again
  }
  return out;
}

}  // namespace

md::ContextValue got(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return value.get<double>();
  if (value.is_null()) return nullptr;
  return md::RawJson{dumpIteratively(value)};
}

std::string dump(const Out& answer) {
  return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Out warningsJson(const std::vector<page::Warning>& warnings) {
  Out list = Out::array();
  for (const page::Warning& w : warnings) {
    list.push_back({{"code", w.code}, {"document", w.document}, {"detail", w.detail}});
  }
  return list;
}

Out renderedJson(const page::RenderedDocument& document) {
  Out headings = Out::array();
  for (const page::Heading& h : document.headings) {
    headings.push_back({{"level", h.level}, {"text", h.text}, {"id", h.id}});
  }
  return {{"id", document.id},
          {"path", document.path},
          {"title", document.title},
          {"html", document.html},
          {"headings", std::move(headings)},
          {"warnings", warningsJson(document.warnings)}};
}

}  // namespace pw::wasm
