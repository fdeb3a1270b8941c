// A JSON value as the `got` of a coded error's context: strings, numbers and null as they are,
// lists and objects as compact JSON text (written without recursion: a sender's value may nest
// as deep as it likes). Shared by every reader of JSON options.
#pragma once

#include <nlohmann/json.hpp>

#include "md.h"

namespace pw::page {

md::ContextValue contextValueOf(const nlohmann::json& value);

}  // namespace pw::page
