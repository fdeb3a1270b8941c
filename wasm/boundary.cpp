/*
 * Runs an operation on one JSON request and always gives back JSON text, turning each kind of
 * exception into an error object built by hand. `find` picks an operation from a module's table by
 * name. `answer` runs it and catches what it throws. `framed` copies the resulting text behind a
 * four-byte length into a malloc buffer for the exports. An empty answer appears only when even
 * the error text could not be built.
 */
#include "boundary.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "json_io.h"

namespace pw::wasm {
namespace {

// Writes a string as a one-line JSON string literal with non-ASCII text kept as is; invalid UTF-8
// is replaced instead of throwing, so any exception message can be quoted.
std::string jsonText(std::string_view text) {
  return Json(text).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Written by hand rather than through a JSON value: a `got` context value is JSON text
// already, possibly deep, and goes in as it is.
std::string errorAnswer(std::string_view code, std::string_view message,
                        const md::ErrorContext& context, std::string_view name) {
  std::string out = "{\"error\":{\"code\":";
  // The non-coded failures below pass an empty code, which is written as null.
  out += code.empty() ? "null" : jsonText(code);
  out += ",\"message\":" + jsonText(message) + ",\"name\":" + jsonText(name) + ",\"context\":";
  if (context.empty()) {
    out += "null";
  } else {
    out += '{';
    for (std::size_t i = 0; i < context.size(); ++i) {
      if (i) out += ',';
      out += jsonText(context[i].key) + ':';
      const md::ContextValue& value = context[i].value;
      if (const auto* text = std::get_if<std::string>(&value)) {
        out += jsonText(*text);
      } else if (const auto* raw = std::get_if<md::RawJson>(&value)) {
        out += raw->text;
      } else if (const auto* n = std::get_if<double>(&value)) {
        out += Json(*n).dump();  // a non-finite number becomes null
      } else {
        // Any other alternative of the context value is written as null.
        out += "null";
      }
    }
    out += '}';
  }
  return out + "}}";
}

}  // namespace

Operation find(std::span<const NamedOperation> operations, std::string_view name) noexcept {
  for (const NamedOperation& op : operations)
    if (op.name == name) return op.run;
  return nullptr;
}

std::string answer(Operation operation, std::string_view request) noexcept {
  try {
    try {
      // A null operation, which `find` gives for an unknown name, answers a bad-request error
      // instead of being called.
      if (!operation) return errorAnswer("wasm/bad-request", "unknown operation", {}, "Error");
      return operation(request);
    } catch (const md::MdError& e) {
      return errorAnswer(e.code(), e.what(), e.context(), e.name());
    } catch (const std::bad_alloc&) {
      return errorAnswer("", "out of memory", {}, "RangeError");
    } catch (const std::exception& e) {
      return errorAnswer("", e.what(), {}, "Error");
    } catch (...) {
      return errorAnswer("", "unknown error", {}, "Error");
    }
  } catch (...) {
    // Even the error answer could not be made (no memory left for it).
    return {};
  }
}

unsigned char* framed(Operation operation, const char* request, std::size_t length) noexcept {
  const std::string text = answer(operation, std::string_view(request, length));
  // The length is cut to 32 bits for the frame; for a 300-byte answer the prefix bytes are 0x2C
  // 0x01 0x00 0x00.
  const auto size = static_cast<std::uint32_t>(text.size());
  auto* buffer = static_cast<unsigned char*>(std::malloc(4 + text.size()));
  // When malloc fails the caller gets null instead of a frame.
  if (!buffer) return nullptr;
  // Little-endian whatever the host's byte order: byte i holds bits 8i to 8i+7 of the length.
  for (int i = 0; i < 4; ++i) buffer[i] = static_cast<unsigned char>(size >> (8 * i));
  std::memcpy(buffer + 4, text.data(), text.size());
  return buffer;
}

}  // namespace pw::wasm
