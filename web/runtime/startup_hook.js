// Start-up hook: runs functions once the document is interactive (`loaded`) or complete
// (`complete`), at once when that moment has passed. A function that throws is ignored, so a
// failing start-up leaves the page as far as it got.

export function createDomReady(doc = globalThis.document) {
  const state = { seen: null, interactive: false, complete: false };
  const waiting = { loaded: [], complete: [] };
  let started = false;

  const call = (fn, args) => {
    try {
      fn.apply({}, Array.isArray(args) ? args : []);
    } catch { /* swallowed on purpose */ }
  };

  const mark = () => {
    state.seen = doc.readyState;
    if (state.seen === 'interactive') state.interactive = true;
    if (state.seen === 'complete') {
      state.interactive = true;
      state.complete = true;
    }
  };

  const flush = () => {
    if (state.interactive) {
      while (waiting.loaded.length > 0) {
        const [fn, args] = waiting.loaded.shift();
        call(fn, args);
      }
    }
    if (state.complete) {
      while (waiting.complete.length > 0) {
        const [fn, args] = waiting.complete.shift();
        call(fn, args);
      }
    }
  };

  const onChange = () => {
    mark();
    if (state.complete) doc.removeEventListener('readystatechange', onChange);
    flush();
  };

  const start = () => {
    if (started) return;
    started = true;
    mark();
    if (!state.complete) doc.addEventListener('readystatechange', onChange);
  };

  const when = (flag, queue) => (fn, args) => {
    if (typeof fn !== 'function') return;
    start();
    if (state[flag]) call(fn, args);
    else queue.push([fn, args]);
  };

  return {
    loaded: when('interactive', waiting.loaded),
    complete: when('complete', waiting.complete),
  };
}
