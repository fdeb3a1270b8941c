// Exports of the diagram module.
#include "exports.h"

using pw::wasm::diagramOperations;

// Each line defines pw_<name>, which finds the named diagram operation once and answers through
// framed.
PW_WASM_EXPORT(diagramOperations, diagram_render)
PW_WASM_EXPORT(diagramOperations, diagram_detect)
PW_WASM_EXPORT(diagramOperations, diagram_families)
PW_WASM_EXPORT(diagramOperations, diagram_replace)
PW_WASM_EXPORT(diagramOperations, diagram_pass)
