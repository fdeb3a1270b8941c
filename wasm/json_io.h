// JSON reading and writing shared by the boundary's operations (internal).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "md.h"
#include "json_context.h"
#include "page.h"

namespace pw::wasm {

using Json = nlohmann::json;
// Answers keep their keys in the order written, as JavaScript objects do.
using Out = nlohmann::ordered_json;

// A request that is not a JSON object is a defect of the caller, not of the document:
// it answers "wasm/bad-request".
Json parseRequest(std::string_view request);
[[noreturn]] void badRequest(const std::string& message);

const Json* member(const Json& object, const char* key);
const std::string* stringOf(const Json* value);
// A boolean member, or `fallback` when it is absent or not a boolean.
bool flag(const Json& object, const char* key, bool fallback);
// A number as JavaScript would hand it over: JSON numbers, and the texts "Infinity",
// "-Infinity" and "NaN" that the wrappers write for values JSON cannot carry.
std::optional<double> number(const Json* value);
// A list of strings from a JSON array; nothing when `value` is not an array of strings.
std::optional<std::vector<std::string>> strings(const Json* value);

std::string dump(const Out& answer);
Out warningsJson(const std::vector<page::Warning>& warnings);
enum class DocumentHtml { kept, leftOut };
Out renderedJson(const page::RenderedDocument& document, DocumentHtml html = DocumentHtml::kept);

}  // namespace pw::wasm
