/*
 * Turns a request's text into a JSON object, reads its members without throwing on absence or
 * wrong type, and writes answers back as text. parseRequest tries the fast reader first and falls
 * back to the library parser, so a request either becomes an object or raises the wasm/bad-request
 * contract error. The member accessors return null, nothing or a fallback, and leave defaults to
 * the operations. Answers are built as ordered JSON and turned into text through appendJson.
 */
#include "json_io.h"

#include "json_text.h"

#include <cmath>
#include <limits>

namespace pw::wasm {

Json parseRequest(std::string_view request) {
  std::optional<Json> read = readJson(request);
  // When the fast reader declines, the library parser decides; with exceptions off it gives a
  // discarded value instead of throwing, and the next line turns that into the bad-request error.
  Json parsed = read ? std::move(*read)
                     : Json::parse(request.begin(), request.end(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded() || !parsed.is_object()) badRequest("the request is not a JSON object");
  return parsed;
}

void badRequest(const std::string& message) {
  throw md::ContractError("wasm/bad-request", "pagewright core: " + message);
}

const Json* member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  // A missing key gives null rather than an exception, so callers test presence and type in one
  // step.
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
  // Integer and unsigned JSON numbers come back as double too.
  if (value->is_number()) return value->get<double>();
  if (const std::string* text = stringOf(value)) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (*text == "Infinity") return kInfinity;
    if (*text == "-Infinity") return -kInfinity;
    if (*text == "NaN") return std::numeric_limits<double>::quiet_NaN();
  }
  // Any other value, including other text such as "deep", gives nothing, so callers keep their
  // defaults.
  return std::nullopt;
}

std::optional<std::vector<std::string>> strings(const Json* value) {
  if (!value || !value->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(value->size());
  for (const Json& item : *value) {
    // One non-string item voids the whole list rather than being skipped.
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

std::string dump(const Out& answer) {
  std::string out;
  appendJson(out, answer);
  return out;
}

Out warningsJson(const std::vector<page::Warning>& warnings) {
  Out list = Out::array();
  for (const page::Warning& w : warnings) {
    list.push_back({{"code", w.code}, {"document", w.document}, {"detail", w.detail}});
  }
  return list;
}

Out renderedJson(const page::RenderedDocument& document, DocumentHtml html) {
  Out headings = Out::array();
  for (const page::Heading& h : document.headings) {
    headings.push_back({{"level", h.level}, {"text", h.text}, {"id", h.id}});
  }
  Out out = {{"id", document.id},
             {"path", document.path},
             {"title", document.title},
             {"headings", std::move(headings)},
             {"warnings", warningsJson(document.warnings)}};
  // With DocumentHtml::leftOut the answer has no html key at all, not an empty one.
  if (html == DocumentHtml::kept) out["html"] = document.html;
  return out;
}

}  // namespace pw::wasm
