// Exports of the core module.
#include "exports.h"

using pw::wasm::coreOperations;

// Each line defines an extern "C" function pw_<name>. On its first call, that function finds the
// core operation of that name and keeps it. It then passes the request pointer and length to
// framed and returns the framed answer.
PW_WASM_EXPORT(coreOperations, page_build)
PW_WASM_EXPORT(coreOperations, render_fragment)
PW_WASM_EXPORT(coreOperations, theme_css)
PW_WASM_EXPORT(coreOperations, themes)
PW_WASM_EXPORT(coreOperations, sanitize_html)
PW_WASM_EXPORT(coreOperations, is_safe_url)
PW_WASM_EXPORT(coreOperations, default_allowlist)
PW_WASM_EXPORT(coreOperations, md_render)
PW_WASM_EXPORT(coreOperations, build_request)
PW_WASM_EXPORT(coreOperations, file_name)
PW_WASM_EXPORT(coreOperations, holds_diagram)
PW_WASM_EXPORT(coreOperations, width_css)
PW_WASM_EXPORT(coreOperations, diagram_css)
PW_WASM_EXPORT(coreOperations, toc_label)
