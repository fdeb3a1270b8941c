// Loading a module of the core and calling its exports: JSON text in, JSON text out.
// In a page the module's script and binary come from /wasm/ by URL, under the addresses the
// build's module list gives them; in Node the binary is read from the same folder and handed
// over, since Node cannot fetch a file URL.
import { errorFromAnswer } from './errors.js';
import { MODULE_FILES } from '../wasm/modules.js';
const isNode = typeof process === 'object' && typeof process.versions?.node === 'string';

const encoder = new TextEncoder();
const decoder = new TextDecoder();

// Values JSON cannot carry: sets and other iterables travel as lists, infinite numbers as
// their names, functions as a mark the core refuses wherever it expects data. Done here
// rather than by a replacer, which the page's hardening refuses to JSON.stringify.
function plain(value, seen) {
  if (typeof value === 'number') return Number.isFinite(value) ? value : String(value);
  if (typeof value === 'function') return '[function]';
  if (value === null || typeof value !== 'object') return value;
  if (seen.has(value)) throw new TypeError('pagewright core: a request cannot hold itself');
  seen.add(value);
  let out;
  if (typeof value.toJSON === 'function') {
    out = plain(value.toJSON(), seen);
  } else if (Array.isArray(value) || typeof value[Symbol.iterator] === 'function') {
    out = Array.from(value, (item) => (item === undefined || typeof item === 'symbol' ? null : plain(item, seen)));
  } else {
    out = {};
    for (const key of Object.keys(value)) {
      const item = value[key];
      if (item !== undefined && typeof item !== 'symbol') out[key] = plain(item, seen);
    }
  }
  seen.delete(value);
  return out;
}

const requestText = (request) => JSON.stringify(plain(request, new Set())) ?? 'null';

export function encodeRequest(request) {
  return encoder.encode(requestText(request));
}

async function response(url) {
  const answer = await fetch(url, { credentials: 'same-origin' });
  if (!answer.ok) throw new Error(`cannot load ${url.pathname}: HTTP ${answer.status}`);
  return answer;
}

async function binary(url) {
  if (isNode) {
    const { readFile } = await import('node:fs/promises');
    return readFile(url);
  }
  return (await response(url)).arrayBuffer();
}

let pageCompiler = null;

// The compiler of every later load, (bytes, imports) → instance or { instance }: a locked
// down page, whose public WebAssembly evaluators are gone, hands in the one it keeps, before
// anything loads. The first call wins.
export function useCompiler(compile) {
  if (typeof compile !== 'function') throw new TypeError('useCompiler: expected a function');
  pageCompiler ??= compile;
}

// Written from the site's root down, so that it holds in the built bundle as well.
const COMPILE_WORKER = new URL('../core/compile_worker.js', import.meta.url);

// The module at `url` compiled by a worker while it downloads (consumed on the page's own
// thread, a download of this size holds it in long tasks): a function that asks the worker for
// it, giving null when the worker could not fetch or compile it. Null when no worker can start.
function compileAside(url) {
  if (typeof Worker !== 'function') return null;
  let worker;
  try {
    worker = new Worker(COMPILE_WORKER);
  } catch {
    return null;
  }
  const handed = new Promise((resolve) => {
    worker.addEventListener('message', ({ data }) => {
      resolve(data instanceof WebAssembly.Module ? data : null);
      worker.terminate();
    });
    worker.addEventListener('error', () => {
      resolve(null);
      worker.terminate();
    });
  });
  worker.postMessage({ compile: url.href });
  return () => {
    worker.postMessage({ send: true });
    return handed;
  };
}

const fetchedBytes = (url) => {
  const bytes = binary(url);
  bytes.catch(() => {});
  return bytes;
};

// Compiled by the browser from the whole bytes, off the page's thread once they are all there.
const compiledFrom = (bytes) => bytes.then((b) => WebAssembly.compile(b));

// Starts getting module `files`: its bytes for a compiler of our own, else the module compiled
// by a worker, else (no worker, or one that failed) compiled from its bytes. Answers a function
// that gives the bytes or the compiled module.
function fetched(files, evaluate) {
  if (evaluate || isNode) {
    const bytes = fetchedBytes(files.wasm);
    return () => bytes;
  }
  const take = compileAside(files.wasm);
  if (!take) {
    const bytes = fetchedBytes(files.wasm);
    return () => compiledFrom(bytes);
  }
  return () => take().then((module) => module ?? compiledFrom(binary(files.wasm)));
}

const prefetched = new Map();

// Starts fetching and compiling module `name` (and fetching its script) for a later
// `instantiate`, which is then left only the instantiation, on the page's thread. Fetching
// and compiling happen off that thread; instantiating does not, so it waits until the
// module is wanted.
export function prefetch(name) {
  const files = MODULE_FILES[name];
  if (!files || prefetched.has(name)) return;
  prefetched.set(name, { obtain: fetched(files, pageCompiler), compile: pageCompiler });
  if (typeof document === 'object' && document?.head) {
    const link = document.createElement('link');
    link.rel = 'modulepreload';
    link.href = files.js.href;
    document.head.append(link);
  }
}

// What `prefetch` started for `name` with the same compiler, taken once: a failed fetch is not
// kept for the next try.
function takePrefetched(name, evaluate) {
  const started = prefetched.get(name);
  prefetched.delete(name);
  return started && started.compile === evaluate ? started.obtain : null;
}

// The module `name` from /wasm/, compiled by `compile`, else by the page's compiler, else by
// the browser alongside the script.
export async function instantiate(name, { compile } = {}) {
  const files = MODULE_FILES[name];
  if (!files) throw new TypeError(`no module named ${name}`);
  const evaluate = compile ?? pageCompiler;
  // A failure is reported through `failed` below; until then nobody awaits it.
  const binaryOrModule = (takePrefetched(name, evaluate) ?? fetched(files, evaluate))();
  binaryOrModule.catch(() => {});
  const { default: factory } = await import(files.js.href);
  if (typeof factory !== 'function') throw new TypeError(`${name}.js exports no module factory`);
  const instantiated = (imports) => binaryOrModule.then((got) => (evaluate
    ? evaluate(got, imports) : WebAssembly.instantiate(got, imports)));
  let fail;
  const failed = new Promise((resolve, reject) => { fail = reject; });
  const ready = factory({
    locateFile: (file) => new URL(file, files.wasm).href,
    // The factory would otherwise wait forever on an instantiation that failed here.
    instantiateWasm(imports, receive) {
      instantiated(imports).then((result) => receive(result.instance ?? result), fail);
      return {};
    },
  });
  return Promise.race([ready, failed]);
}

// The answer text of export `pw_<operation>` to `request` (any value JSON can carry after
// the conversions above).
export function callText(module, operation, request) {
  const text = requestText(request);
  // UTF-8 takes at most three bytes per UTF-16 unit; the text is encoded straight into the
  // module's memory, which saves a copy of a large request.
  const capacity = text.length * 3 || 1;
  const input = module._malloc(capacity);
  if (!input) throw new RangeError('pagewright core: out of memory');
  let output;
  try {
    // Views are read afresh after every call into the module: a grown memory replaces them.
    const { written } = encoder.encodeInto(text, module.HEAPU8.subarray(input, input + capacity));
    output = module[`_pw_${operation}`](input, written);
  } finally {
    module._free(input);
  }
  if (!output) throw new RangeError('pagewright core: out of memory');
  const heap = module.HEAPU8;
  const size = (heap[output] | (heap[output + 1] << 8) | (heap[output + 2] << 16) | (heap[output + 3] << 24)) >>> 0;
  const answer = decoder.decode(heap.subarray(output + 4, output + 4 + size));
  module._free(output);
  if (!answer) throw new RangeError('pagewright core: out of memory');
  return answer;
}

// The parsed answer; an error answer is thrown as the error it describes.
export function call(module, operation, request) {
  const answer = JSON.parse(callText(module, operation, request));
  if (answer !== null && typeof answer === 'object' && answer.error) throw errorFromAnswer(answer.error);
  return answer;
}
