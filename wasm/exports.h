// The C interface of the two WebAssembly modules. Every export takes a UTF-8 JSON request
// (pointer and byte length, in memory from malloc) and returns a buffer from malloc holding
// the answer's byte length (32 bits, little-endian) and its UTF-8 JSON bytes; the caller
// frees both. Null only when even that buffer could not be had.
#pragma once

#include <cstddef>

#include "boundary.h"

#define PW_WASM_EXPORT(operations, name)                                              \
  extern "C" unsigned char* pw_##name(const char* request, std::size_t length) {      \
    static const pw::wasm::Operation operation = pw::wasm::find(operations(), #name); \
    return pw::wasm::framed(operation, request, length);                             \
  }
