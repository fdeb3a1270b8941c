// Console capture: every console call of the page is kept in a bounded buffer (and printed only
// in native mode or in a development build), so that a report can include what happened.

// Builds the capture on `scope` (a window or a worker's global object) and gives the log with
// its internal `append`. Workers get this function's source text, so it must stand alone: no
// name from outside its own body, and nothing that the hardened realm refuses (`Reflect`).
// In a worker, entries are made storable and also posted to the page.
export function captureConsole(scope, DEV, inWorker) {
  const SINKS = Symbol.for('fw.console.sinks');
  const state = { entries: [], len: 1024, subscriber: null };
  let mode = null;

  const append = (entry) => {
    state.entries.push(entry);
    while (state.entries.length > state.len) state.entries.shift();
    const subscriber = state.subscriber;
    if (subscriber) {
      try { subscriber(entry); } catch { /* a subscriber cannot break logging */ }
    }
  };

  // A JSON round trip that keeps what a structured clone or JSON would lose or choke on.
  const storable = (data) => {
    try {
      const seen = new WeakSet();
      const text = JSON.stringify(data, (key, value) => {
        if (typeof value === 'bigint') return `${value}n`;
        if (typeof value === 'symbol') return value.toString();
        if (typeof value === 'function') return `[Function ${value.name || 'anonymous'}]`;
        if (value === null || typeof value !== 'object') return value;
        if (seen.has(value)) return '[Circular]';
        seen.add(value);
        if (value instanceof Error) return { name: value.name, message: value.message, stack: value.stack };
        if (value instanceof Map) return { __type: 'Map', value: [...value] };
        if (value instanceof Set) return { __type: 'Set', value: [...value] };
        return value;
      });
      return text === undefined ? undefined : JSON.parse(text);
    } catch (error) {
      return { __type: 'Unserializable', message: (error && error.message) || 'serializeLog failed' };
    }
  };

  const recorder = (lvl, args, stack) => {
    const entry = { ts: Date.now(), lvl, data: inWorker ? storable(args) : args, stack };
    append(entry);
    if (inWorker) {
      try { scope.postMessage({ __fw: true, __type: 'log', msg: entry }); } catch { /* page gone */ }
    }
  };

  const platform = scope.console;
  const shared = platform ? platform[SINKS] : undefined;
  if (Array.isArray(shared)) {
    // Another bundle on this page already captures: join its capture instead of wrapping twice.
    shared.push(recorder);
  } else if (platform) {
    const sinks = [recorder];
    const consoleMode = { native: false };
    const wrapped = new Map();
    const method = (name, original) => function (...args) {
      let stack = '';
      try {
        const trace = new Error().stack;
        stack = typeof trace === 'string' ? trace.split('\n').slice(1).join('\n') : '';
      } catch { /* no stack then */ }
      for (const sink of sinks) {
        try { sink(String(name), args, stack); } catch { /* next sink */ }
      }
      try {
        if (consoleMode.native) return original.apply(platform, args);
        if (DEV) {
          const lines = stack.split('\n');
          if (lines.length > 0 && lines[lines.length - 1] === '') lines.pop();
          original.apply(platform, [...args, ...lines]);
        }
      } catch { /* printing is best effort */ }
      return undefined;
    };
    const proxy = new Proxy(platform, {
      get(target, key) {
        if (key === SINKS) return sinks;
        const value = target[key];
        if (typeof value !== 'function') return value;
        let cached = wrapped.get(key);
        if (!cached || cached.original !== value) {
          cached = { original: value, wrapper: method(key, value) };
          wrapped.set(key, cached);
        }
        return cached.wrapper;
      },
      set() {
        proxy.warn('Attempt to modify console');
        return true;
      },
    });
    try {
      Object.defineProperty(scope, 'console', {
        value: proxy, writable: false, enumerable: false, configurable: false,
      });
      mode = scope.console === proxy ? consoleMode : null;
    } catch { /* the slot is locked: no capture */ }
  }

  const log = {
    get: () => state.entries.slice(),
    setLen(n) {
      if (typeof n === 'number' && n >= 1 && n <= 65536) state.len = n;
    },
    clear() { state.entries.length = 0; },
    subscribe(fn) {
      if (typeof fn !== 'function') throw new TypeError('logger: fn must be a function');
      if (state.subscriber) throw new Error('logger: subscriber already registered');
      state.subscriber = fn;
      let done = false;
      return () => {
        if (done) return;
        done = true;
        if (state.subscriber === fn) state.subscriber = null;
      };
    },
    native(flag) {
      if (!mode) return false;
      mode.native = flag !== false;
      return true;
    },
  };
  return { log, append };
}

const appenders = new WeakMap();

// The console capture of the front-end environment. Without `LOG` nothing is captured, but the
// log still answers (empty, `native` false).
export function installConsoleCapture(ENV, scope = globalThis) {
  if (ENV && ENV.LOG) {
    const { log, append } = captureConsole(scope, !!ENV.DEV, false);
    appenders.set(log, append);
    return log;
  }
  const { log } = captureConsole({ console: undefined }, false, false);
  return log;
}

// Adds an entry recorded elsewhere (a worker) to a log's buffer, without printing it.
export function appendEntry(log, entry) {
  const append = appenders.get(log);
  if (append) append(entry);
}
