// Worker factory: starts a worker from a function by writing a script that rebuilds the page's
// registry (the records the worker needs), sets up logging and, on request, the integrity tier,
// then calls the function with the worker's context.
//
// The worker runs from an in-memory script address, which the page's own security policy
// refuses (workers come from the page's origin only): under that policy the worker fails to
// start, and its address is released.

import { appendEntry, captureConsole } from './console_capture.js';
import { runtimeSource } from './module_runtime.js';

const GLOBAL_NAME = /^[A-Za-z_$][A-Za-z0-9_$]*$/;
const DEFAULT_LOCKDOWN = new URL('../sanity/lockdown.js', import.meta.url).href;

function defaultWorkerFw(registry, dependencies, args) {
  return { libs: registry.resolveAll(dependencies), process: {}, args };
}

// A function's source as an expression. Method sources ("run(ctx) {…}") are not expressions
// on their own; inside an object literal they are.
function expressionOf(fn) {
  const source = String(fn);
  if (/^(?:async\s+)?function\b/.test(source) || /^class\b/.test(source)) return source;
  if (/^(?:async\s*)?\(/.test(source) || /^(?:async\s+)?[\w$]+\s*=>/.test(source)) return source;
  return `Object.values({ ${source} })[0]`;
}

function checkRevoke(revoke) {
  if (revoke === undefined) return [];
  if (!Array.isArray(revoke) || !revoke.every((n) => typeof n === 'string' && GLOBAL_NAME.test(n))) {
    throw new TypeError('createWorker: revoke must be an array of global names');
  }
  return [...revoke];
}

// The lockdown module's address, or null without lockdown.
function checkLockdown(lockdown, fallback) {
  if (lockdown === undefined || lockdown === false) return null;
  if (lockdown === true) return fallback;
  if (lockdown !== null && typeof lockdown === 'object' && !Array.isArray(lockdown)) {
    try {
      return new URL(lockdown.url).href;
    } catch (cause) {
      throw new TypeError('createWorker: lockdown.url must be an absolute URL', { cause });
    }
  }
  throw new Error('createWorker: lockdown must be true, false or { url }');
}

function workerScript({ entry, ENV, serialized, workerFw, dependencies, args, revoke, lockdownUrl }) {
  const parts = [];
  if (lockdownUrl) parts.push(`import { lockdown as __fwLockdown } from ${JSON.stringify(lockdownUrl)};`);
  if (ENV.LOG) parts.push(`(${String(captureConsole)})(self, ${ENV.DEV ? 'true' : 'false'}, true);`);
  // One block, so that none of these names reaches the worker's global object.
  parts.push('{');
  parts.push(runtimeSource());
  parts.push('const __fwRegistry = new ModuleRuntime();');
  parts.push(`__fwRegistry.registerAll(${serialized.content});`);
  parts.push(`__fwRegistry.context = (${expressionOf(workerFw)})(__fwRegistry, ${JSON.stringify(dependencies)}, ${JSON.stringify(args)});`);
  if (revoke.length > 0) {
    parts.push(`for (const name of ${JSON.stringify(revoke)}) {
  for (let o = self; o !== null; o = Object.getPrototypeOf(o)) {
    try { delete o[name]; } catch { /* refused: checked below */ }
  }
  if (name in self) throw new Error('createWorker: could not revoke "' + name + '"');
}`);
  }
  if (lockdownUrl) parts.push('__fwLockdown();');
  parts.push(`(${expressionOf(entry)})(__fwRegistry.context);`);
  parts.push('}');
  return parts.join('\n');
}

// Gives `createWorker` for the page's registry and log.
export function makeWorkerFactory({ ENV, runtime, log, lockdownUrl = DEFAULT_LOCKDOWN, scope = globalThis }) {
  return function createWorker(entry, options = {}) {
    if (typeof entry !== 'function') throw new TypeError('createWorker: entry must be a function');
    const opts = options ?? {};
    const revoke = checkRevoke(opts.revoke);
    const lockdownAt = checkLockdown(opts.lockdown, lockdownUrl);
    const dependencies = Array.isArray(opts.dependencies) ? [...opts.dependencies] : [];
    const args = Array.isArray(opts.args) ? [...opts.args] : [];
    const workerFw = typeof opts.workerFw === 'function' ? opts.workerFw : defaultWorkerFw;

    const serialized = runtime.serialize(dependencies);
    const text = workerScript({
      entry, ENV, serialized, workerFw, dependencies, args, revoke, lockdownUrl: lockdownAt,
    });

    const { URL: Url, Blob: BlobType, Worker: WorkerType } = scope;
    const address = Url.createObjectURL(new BlobType([text], { type: 'text/javascript' }));
    let worker;
    try {
      worker = new WorkerType(address, lockdownAt ? { type: 'module' } : undefined);
    } catch (error) {
      Url.revokeObjectURL(address);
      throw error;
    }

    let released = false;
    const release = () => {
      if (released) return;
      released = true;
      Url.revokeObjectURL(address);
    };
    // A refused start (e.g. by the security policy) is reported by an error event, not thrown.
    // The worker has read its script by then, so the address can go in every case.
    worker.addEventListener('error', release, { once: true });

    // Framework messages are ours alone: no other listener of the page sees them.
    const listener = (event) => {
      const data = event.data;
      if (data === null || typeof data !== 'object' || data.__fw !== true) return;
      event.stopImmediatePropagation();
      if (ENV.LOG && data.__type === 'log') appendEntry(log, data.msg);
    };
    worker.addEventListener('message', listener);

    const terminate = worker.terminate;
    let cleaned = false;
    Object.defineProperty(worker, 'terminate', {
      value: function () {
        try {
          if (!cleaned) {
            cleaned = true;
            worker.removeEventListener('message', listener);
            release();
            if (typeof opts.terminate === 'function') opts.terminate();
          }
        } finally {
          terminate.call(worker);
        }
      },
      writable: true,
      enumerable: false,
      configurable: true,
    });
    return worker;
  };
}
