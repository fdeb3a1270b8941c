// JSON text in and out at the speed a page of several megabytes needs, with the values and the
// text the JSON library would give (internal). The library reads and writes one character at a
// time; these copy the runs between escapes whole.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace pw::wasm {

// The value of `text`, or nothing when the text is not one this reader takes on (malformed,
// or nested deeper than it goes): the library then decides.
std::optional<nlohmann::json> readJson(std::string_view text);

// `value` as the library writes it compactly, with bytes that are not UTF-8 replaced.
void appendJson(std::string& out, const nlohmann::ordered_json& value);

}  // namespace pw::wasm
