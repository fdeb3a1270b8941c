// Keeps WebAssembly compilation behind a capability once a realm is locked down: the real
// evaluators are captured first, the public ones removed, and only holders of the capability
// record (by identity; a look-alike does not count) can still compile.

const CAPABILITY = Object.freeze({ __brand: 'fw.wasm.capability' });
// An empty module: the magic number and version 1.
const EMPTY_MODULE = [0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00];

let real = null;
let armed = false;

// Keeps bound copies of the real evaluators; the first capture wins. Gives whether the realm
// has WebAssembly at all.
export function captureRealEvaluators() {
  const wasm = globalThis.WebAssembly;
  if (!wasm) return false;
  if (real) return true;
  const bound = (name) => (typeof wasm[name] === 'function' ? wasm[name].bind(wasm) : undefined);
  real = Object.freeze({
    compile: bound('compile'),
    instantiate: bound('instantiate'),
    compileStreaming: bound('compileStreaming'),
    instantiateStreaming: bound('instantiateStreaming'),
    Module: wasm.Module,
    Instance: wasm.Instance,
    Memory: wasm.Memory,
  });
  return true;
}

// Replaces the synchronous constructors by `shim` and proves that compiling no longer works.
// `validate`, `Memory`, `Table` and `Global` compile nothing and stay.
export function poisonSyncConstructors(shim) {
  const wasm = globalThis.WebAssembly;
  if (!wasm) return;
  if (!real) throw new TypeError('lockdown: wasm gate must capture the real evaluators before poisoning');
  for (const name of ['Module', 'Instance']) {
    try {
      Object.defineProperty(wasm, name, { value: shim, writable: false, enumerable: false, configurable: false });
    } catch { /* checked below */ }
    if (wasm[name] !== shim) {
      throw new Error(`lockdown: wasm gate failed to poison WebAssembly.${name} (namespace already hardened?) — the synchronous compile path is OPEN`);
    }
  }
  let compiled = false;
  try {
    new wasm.Module(new Uint8Array(EMPTY_MODULE));
    compiled = true;
  } catch { /* the poison holds */ }
  if (compiled) throw new Error('lockdown: wasm gate poison had NO EFFECT — new WebAssembly.Module still compiles');
}

export function arm() {
  armed = true;
}

export function isArmed() {
  return armed;
}

export function issueCapability() {
  return CAPABILITY;
}

function evaluators(capability) {
  if (capability !== CAPABILITY) {
    throw new TypeError('lockdown: WebAssembly compilation requires the fw wasm capability');
  }
  if (!real) throw new Error('lockdown: wasm gate not initialised');
  return real;
}

export function compile(capability, bytes) {
  return evaluators(capability).compile(bytes);
}

export function instantiate(capability, source, imports) {
  return evaluators(capability).instantiate(source, imports);
}

export function moduleImports(capability, module) {
  return evaluators(capability).Module.imports(module);
}

// A loader may take its bytes from a caller-supplied function in tests; once armed that seam
// would let anyone feed arbitrary code to the gate, so it is refused.
export function checkByteSource(options) {
  if (armed && options != null && typeof options === 'object' && options.fetchBytes !== undefined) {
    throw new Error('lockdown: wasmRuntime opts.fetchBytes is neutralised under lockdown (test-only seam); thread an absolute base URL instead');
  }
}
