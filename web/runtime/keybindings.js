// Key combinations written as text ("Ctrl+S", "g g") bound to handlers on one element.
import { events } from './events.js';
import { eventBus } from './event_bus.js';

export const keybindings = {
  name: 'keybindings',
  version: '1.0.0',
  type: 'fw.dom.utils',
  dependencies: ['events', 'eventBus'],
  deps: [events, eventBus],
  factory(events) {
    const NAMED = ['Escape', 'Tab', 'Enter', 'Space', 'Backspace', 'Delete', 'Insert', 'Home', 'End',
      'PageUp', 'PageDown', 'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight',
      'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10', 'F11', 'F12'];
    const PUNCTUATION = new Set(['Plus', 'Minus', 'Equal']);
    const NAMED_SET = new Set([...NAMED, ...PUNCTUATION]);
    const ALIASES = {
      esc: 'Escape', escape: 'Escape', return: 'Enter', enter: 'Enter', tab: 'Tab', space: 'Space',
      backspace: 'Backspace', del: 'Delete', delete: 'Delete', insert: 'Insert', home: 'Home', end: 'End',
      pageup: 'PageUp', pagedown: 'PageDown', up: 'ArrowUp', arrowup: 'ArrowUp', down: 'ArrowDown',
      arrowdown: 'ArrowDown', left: 'ArrowLeft', arrowleft: 'ArrowLeft', right: 'ArrowRight',
      arrowright: 'ArrowRight', plus: 'Plus', minus: 'Minus', '-': 'Minus', equal: 'Equal',
      equals: 'Equal', '=': 'Equal',
    };
    // Function keys are written either way round ("F5", "f5").
    for (const k of NAMED) if (/^F\d+$/.test(k)) ALIASES[k.toLowerCase()] = k;
    const MODIFIERS = { ctrl: 'ctrl', shift: 'shift', alt: 'alt', meta: 'meta', cmd: 'meta', super: 'meta' };
    const CHARACTERS = { '+': 'Plus', '-': 'Minus', '=': 'Equal' };

    function parseSegment(segment) {
      const out = { ctrl: false, shift: false, alt: false, meta: false, key: null };
      for (const part of segment.split('+')) {
        const lower = part.toLowerCase();
        if (Object.hasOwn(MODIFIERS, lower)) { out[MODIFIERS[lower]] = true; continue; }
        if (part === '') throw new Error(`keybindings: invalid combo segment "${segment}"`);
        if (out.key !== null) throw new Error(`keybindings: multiple non-modifier keys in segment "${segment}"`);
        if (Object.hasOwn(ALIASES, lower)) out.key = ALIASES[lower];
        else if (NAMED_SET.has(part)) out.key = part;
        else if (/^[a-z0-9]$/i.test(part)) out.key = lower;
        else throw new Error(`keybindings: unknown key "${part}" in segment "${segment}"`);
      }
      if (out.key === null) throw new Error(`keybindings: no key specified in segment "${segment}"`);
      if (out.shift && PUNCTUATION.has(out.key)) {
        throw new Error(`keybindings: Shift cannot qualify punctuation key "${out.key}" in segment "${segment}"`);
      }
      return out;
    }

    function segmentsOf(combo) {
      if (typeof combo !== 'string' || combo.trim() === '') {
        throw new TypeError('keybindings: combo must be a non-empty string');
      }
      return combo.trim().split(/\s+/).map(parseSegment);
    }

    function parse(combo) {
      const segments = segmentsOf(combo);
      return segments.length === 1 ? segments[0] : segments;
    }

    function keyOf(event) {
      const key = typeof event.key === 'string' ? event.key : '';
      if (NAMED_SET.has(key) && !PUNCTUATION.has(key)) return key;
      if (key === ' ') return 'Space';
      const lower = key.toLowerCase();
      if (Object.hasOwn(ALIASES, lower)) return ALIASES[lower];
      if (Object.hasOwn(CHARACTERS, key)) return CHARACTERS[key];
      const code = typeof event.code === 'string' ? event.code : '';
      let m = /^Key([A-Z])$/.exec(code);
      if (m) return m[1].toLowerCase();
      m = /^Digit([0-9])$/.exec(code);
      if (m) return m[1];
      if (key.length === 1) return lower;
      return null;
    }

    function matches(segment, event) {
      const altGraph = typeof event.getModifierState === 'function' && event.getModifierState('AltGraph');
      if ((!!event.ctrlKey || altGraph) !== segment.ctrl) return false;
      if ((!!event.altKey || altGraph) !== segment.alt) return false;
      if (!!event.metaKey !== segment.meta) return false;
      if (!PUNCTUATION.has(segment.key) && !!event.shiftKey !== segment.shift) return false;
      return keyOf(event) === segment.key;
    }

    const view = (b) => ({ combo: b.combo, context: b.context, priority: b.priority, fn: b.fn });
    const highest = (list) => Math.max(...list.map((b) => b.priority));

    let binders = 0;

    function create(options) {
      options = options || {};
      const target = options.target || (typeof document !== 'undefined' ? document : null);
      const chordTimeout = options.chordTimeout ?? 1500;
      const listenerName = `keybindings:${++binders}`;
      let bindings = [];
      let contexts = [];
      let pending = null; // { candidates, matched, timer }
      let attached = false;

      function dropChord() {
        if (pending) clearTimeout(pending.timer);
        pending = null;
      }
      function waitForChord(candidates, matched) {
        pending = { candidates, matched, timer: setTimeout(() => { pending = null; }, chordTimeout) };
      }
      function inContext(b) {
        const top = contexts.length ? contexts[contexts.length - 1] : null;
        return top === null ? b.context == null : b.context === top;
      }
      function run(b, event, label) {
        if (b.preventDefault) event.preventDefault();
        try { b.fn(event); } catch (err) { console.error(label, err); }
      }

      function onKey(event) {
        if (pending) {
          const { candidates, matched } = pending;
          dropChord();
          const next = candidates.filter((b) => matches(b.segments[matched], event));
          if (next.length) {
            const complete = next.filter((b) => b.segments.length === matched + 1);
            if (complete.length) {
              const top = highest(complete);
              const b = complete.find((c) => c.priority === top);
              if (!(event.repeat && !b.repeat)) run(b, event, 'keybindings chord handler error:');
            } else {
              waitForChord(next, matched + 1);
            }
            return;
          }
        }
        const starts = bindings.filter((b) => b.segments.length > 1 && inContext(b) && matches(b.segments[0], event));
        if (starts.length) {
          waitForChord(starts, 1);
          return;
        }
        const single = bindings.filter((b) => b.segments.length === 1 && inContext(b)
          && matches(b.segments[0], event) && !(event.repeat && !b.repeat));
        if (!single.length) return;
        const top = highest(single);
        for (const b of single) if (b.priority === top) run(b, event, 'keybindings handler error:');
      }

      function bind(combo, fn, opts) {
        if (typeof combo !== 'string') throw new TypeError('keybindings.bind: combo must be a string');
        if (typeof fn !== 'function') throw new TypeError('keybindings.bind: fn must be a function');
        const segments = segmentsOf(combo);
        opts = opts || {};
        const priority = Number(opts.priority ?? 0);
        const b = {
          combo,
          parsed: segments.length === 1 ? segments[0] : segments,
          segments,
          context: opts.context ?? null,
          priority: Number.isFinite(priority) ? priority : 0,
          preventDefault: opts.preventDefault !== false,
          repeat: opts.repeat === true,
          fn,
        };
        bindings.push(b);
        return () => { bindings = bindings.filter((x) => x !== b); };
      }

      function unbind(combo, fn) {
        bindings = bindings.filter((b) => !(b.combo === combo && (fn === undefined || b.fn === fn)));
      }

      function pushContext(name) { contexts.push(name); }
      function popContext() {
        if (!contexts.length) throw new RangeError('keybindings: context stack underflow');
        return contexts.pop();
      }

      function attach() {
        if (attached || !target) return;
        events.on(listenerName, target, 'keydown', onKey);
        attached = true;
      }
      function detach() {
        events.off(listenerName);
        attached = false;
        dropChord();
      }
      function dispose() {
        detach();
        bindings = [];
        contexts = [];
      }

      function scope() {
        let own = [];
        function disposeScope() {
          const mine = new Set(own.map((o) => o.b));
          bindings = bindings.filter((b) => !mine.has(b));
          own = [];
        }
        return {
          bind(combo, fn, opts) {
            const remove = bind(combo, fn, opts);
            const entry = { b: bindings[bindings.length - 1], remove };
            own.push(entry);
            return () => { remove(); own = own.filter((o) => o !== entry); };
          },
          unbind(combo, fn) {
            const gone = own.filter((o) => o.b.combo === combo && (fn === undefined || o.b.fn === fn));
            for (const o of gone) o.remove();
            own = own.filter((o) => !gone.includes(o));
          },
          pushContext,
          popContext,
          dispose: disposeScope,
          clear: disposeScope,
        };
      }

      return {
        bind, unbind, pushContext, popContext,
        currentContext: () => [...contexts],
        list: () => bindings.map(view),
        match: (event) => bindings.filter((b) => matches(b.segments[0], event)).map(view),
        attach, detach, dispose, scope,
      };
    }

    return { parse, create };
  },
};

export default keybindings;
