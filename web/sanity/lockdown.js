// Integrity tier: removes every evaluator and deep-freezes the standard built-ins. Meant for
// workers that run code they were handed; the page itself only gets the base tier.

import { applyBase } from './base.js';
import { arm, captureRealEvaluators, poisonSyncConstructors } from './wasm-gate.js';

const LOCKED = Symbol.for('fw.sanity.lockdown.applied');

const removedEvaluator = function () {
  throw new TypeError('lockdown: evaluator removed');
};

function pin(object, name, value) {
  try {
    Object.defineProperty(object, name, { value, writable: false, enumerable: false, configurable: false });
  } catch { /* a slot that refuses keeps what it had */ }
}

const STANDARD_GLOBALS = [
  'Object', 'Function', 'Array', 'String', 'Number', 'Boolean', 'BigInt', 'Symbol', 'Date',
  'RegExp', 'JSON', 'Math', 'Promise', 'Map', 'Set', 'WeakMap', 'WeakSet', 'WeakRef',
  'FinalizationRegistry', 'Reflect', 'Proxy', 'Atomics', 'ArrayBuffer', 'SharedArrayBuffer',
  'DataView',
  'Int8Array', 'Uint8Array', 'Uint8ClampedArray', 'Int16Array', 'Uint16Array', 'Int32Array',
  'Uint32Array', 'Float32Array', 'Float64Array', 'BigInt64Array', 'BigUint64Array',
  'Error', 'EvalError', 'RangeError', 'ReferenceError', 'SyntaxError', 'TypeError', 'URIError',
  'AggregateError',
];

// Read before the constructor slots are replaced: the nameless function kinds are only
// reachable through them.
function collectRoots() {
  const roots = [];
  const add = (value) => {
    if (value !== null && (typeof value === 'object' || typeof value === 'function')) roots.push(value);
  };
  for (const name of STANDARD_GLOBALS) {
    const d = Object.getOwnPropertyDescriptor(globalThis, name);
    if (!d || !('value' in d)) continue;
    add(d.value);
    if (typeof d.value === 'function') add(d.value.prototype);
  }
  const { getPrototypeOf } = Object;
  const typedArray = getPrototypeOf(Int8Array);
  add(typedArray);
  add(typedArray.prototype);
  const arrayIterator = getPrototypeOf([][Symbol.iterator]());
  add(arrayIterator);
  add(getPrototypeOf(arrayIterator));
  const kinds = [function* () {}, async function () {}, async function* () {}];
  for (const fn of kinds) {
    const kindPrototype = getPrototypeOf(fn);
    add(kindPrototype.constructor);
    add(kindPrototype);
  }
  const generatorPrototype = getPrototypeOf(function* () {}).prototype;
  add(generatorPrototype);
  const asyncGeneratorPrototype = getPrototypeOf(async function* () {}).prototype;
  add(asyncGeneratorPrototype);
  add(getPrototypeOf(asyncGeneratorPrototype));
  const caller = Object.getOwnPropertyDescriptor(Function.prototype, 'caller');
  if (caller) add(caller.get);
  return roots;
}

// Freezes `value` and everything reachable from it through prototypes and own properties
// (getters and setters are frozen, never called). Each object is frozen once.
export function harden(value) {
  const seen = new WeakSet();
  const stack = [value];
  while (stack.length > 0) {
    const item = stack.pop();
    if (item === null || (typeof item !== 'object' && typeof item !== 'function')) continue;
    if (seen.has(item)) continue;
    seen.add(item);
    try { Object.freeze(item); } catch { /* e.g. a typed array with elements */ }
    stack.push(Object.getPrototypeOf(item));
    const keys = [...Object.getOwnPropertyNames(item), ...Object.getOwnPropertySymbols(item)];
    for (const key of keys) {
      const d = Object.getOwnPropertyDescriptor(item, key);
      if (!d) continue;
      if ('value' in d) stack.push(d.value);
      else stack.push(d.get, d.set);
    }
  }
  return value;
}

export function lockdown(_options) {
  if (Object.prototype.hasOwnProperty.call(globalThis, LOCKED)) return;
  pin(globalThis, LOCKED, true);

  const roots = collectRoots();

  for (const fn of [function () {}, function* () {}, async function () {}, async function* () {}]) {
    pin(Object.getPrototypeOf(fn), 'constructor', removedEvaluator);
  }

  captureRealEvaluators();

  pin(globalThis, 'eval', removedEvaluator);
  pin(globalThis, 'Function', removedEvaluator);
  const wasm = globalThis.WebAssembly;
  if (wasm) {
    for (const name of ['compile', 'compileStreaming', 'instantiate', 'instantiateStreaming']) {
      pin(wasm, name, removedEvaluator);
    }
  }

  poisonSyncConstructors(removedEvaluator);

  let baseError = null;
  if (typeof window === 'object' && window && window.document) {
    try { applyBase(); } catch (error) { baseError = error; }
  }

  for (const root of roots) harden(root);

  arm();

  if (baseError) {
    const message = baseError && baseError.message !== undefined ? baseError.message : String(baseError);
    console.warn(`lockdown: the base DOM/XSS layer did not fully apply: ${message}`);
  }
}
