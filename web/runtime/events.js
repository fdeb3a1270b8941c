// DOM listeners kept under names, so that replacing or removing one never needs the original
// handler, plus ready-made custom events and listener clean-up for removed elements.
export const events = {
  name: 'events',
  type: 'fw.dom.query',
  dependencies: [],
  factory() {
    const listeners = new Map(); // name -> { element, type, handler, options }
    const presets = new Map(); // name -> { element, type, detail, options }
    let cleanup = null;

    function checkName(op, name) {
      if (typeof name !== 'string' || name === '') throw new TypeError(`events.${op}: name must be a non-empty string`);
    }
    function checkTarget(op, element) {
      if (!element || typeof element.addEventListener !== 'function') {
        throw new TypeError(`events.${op}: element must be an event target`);
      }
    }

    function off(name) {
      const entry = listeners.get(name);
      if (!entry) return false;
      listeners.delete(name);
      entry.element.removeEventListener(entry.type, entry.handler, entry.options);
      return true;
    }

    function on(name, element, type, handler, options) {
      checkName('on', name);
      checkTarget('on', element);
      if (typeof handler !== 'function') throw new TypeError('events.on: handler must be a function');
      off(name);
      const entry = { element, type, handler, options };
      element.addEventListener(type, handler, options);
      listeners.set(name, entry);
      // Removes only this registration, not a later one under the same name.
      return () => {
        if (listeners.get(name) === entry) off(name);
      };
    }

    const has = (name) => listeners.has(name);

    function clear() {
      for (const name of [...listeners.keys()]) off(name);
    }

    function emit(element, type, detail, options) {
      checkTarget('emit', element);
      options = options || {};
      const event = new CustomEvent(type, {
        detail,
        bubbles: options.bubbles !== false,
        cancelable: options.cancelable === true,
        composed: options.composed === true,
      });
      return element.dispatchEvent(event);
    }

    // preset(name, element, type, detail, options) or preset(name, { element, type, detail, options }).
    function preset(name, element, type, detail, options) {
      checkName('preset', name);
      if (element && typeof element.addEventListener !== 'function' && 'element' in element) {
        ({ element, type, detail, options } = element);
      }
      checkTarget('preset', element);
      presets.set(name, { element, type, detail, options: options || {} });
    }

    function dispatch(name, ...detail) {
      const p = presets.get(name);
      if (!p) return false;
      const value = detail.length > 0 && detail[0] !== undefined ? detail[0] : p.detail;
      return emit(p.element, p.type, value, p.options);
    }

    const unset = (name) => presets.delete(name);

    function delegate(name, root, type, selector, handler, options) {
      checkTarget('delegate', root);
      if (typeof handler !== 'function') throw new TypeError('events.delegate: handler must be a function');
      return on(name, root, type, (event) => {
        let node = event.target;
        if (node && node.nodeType !== 1) node = node.parentElement;
        while (node && node !== root) {
          if (node.nodeType === 1 && node.matches(selector)) {
            event.currentMatch = node;
            handler.call(node, event);
            return;
          }
          node = node.parentElement;
        }
      }, options);
    }

    function scope(prefix) {
      if (typeof prefix !== 'string' || prefix === '') throw new TypeError('events.scope: prefix must be a non-empty string');
      const full = (name) => `${prefix}:${name}`;
      return {
        on: (name, ...rest) => on(full(name), ...rest),
        delegate: (name, ...rest) => delegate(full(name), ...rest),
        off: (name) => off(full(name)),
        has: (name) => has(full(name)),
        clear() {
          for (const name of [...listeners.keys()]) if (name.startsWith(prefix + ':')) off(name);
        },
      };
    }

    function autoCleanup(root) {
      if (cleanup) return cleanup.stop;
      root = root || (typeof document !== 'undefined' ? document.body : null);
      if (!root || typeof MutationObserver !== 'function') return () => {};
      const observer = new MutationObserver((records) => {
        const removed = [];
        for (const r of records) for (const n of r.removedNodes) removed.push(n);
        if (removed.length === 0) return;
        for (const [name, { element }] of [...listeners]) {
          if (typeof element.nodeType !== 'number') continue; // window, workers, ...
          // An element moved within the root is back inside by now and keeps its listeners.
          if (root.contains(element)) continue;
          if (removed.some((n) => n === element || n.contains(element))) off(name);
        }
      });
      observer.observe(root, { childList: true, subtree: true });
      const stop = () => {
        if (!cleanup || cleanup.stop !== stop) return;
        observer.disconnect();
        cleanup = null;
      };
      cleanup = { stop };
      return stop;
    }

    return { on, off, has, clear, emit, preset, dispatch, unset, delegate, scope, autoCleanup };
  },
};

export default events;
