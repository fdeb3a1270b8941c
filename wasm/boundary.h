// The JSON boundary of the core: every operation takes one UTF-8 JSON text and answers one,
// never throwing. A failure answers {"error": {code, message, context, name}}, so a coded
// error of the engine or the page builder reaches JavaScript as data. The same functions
// serve the WebAssembly exports and the native driver that tests and benchmarks them.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace pw::wasm {

using Operation = std::string (*)(std::string_view request);

struct NamedOperation {
  std::string_view name;
  Operation run;
};

// The operations of each module, by the names the exports carry after "pw_".
std::span<const NamedOperation> coreOperations();
std::span<const NamedOperation> diagramOperations();

// The operation of that name, or null.
Operation find(std::span<const NamedOperation> operations, std::string_view name) noexcept;

// `operation` applied to `request`; whatever it throws becomes the error answer.
std::string answer(Operation operation, std::string_view request) noexcept;

// The answer framed for the exports: a buffer from malloc holding its byte length
// (32 bits, little-endian) and then its bytes. The caller frees it.
unsigned char* framed(Operation operation, const char* request, std::size_t length) noexcept;

}  // namespace pw::wasm
