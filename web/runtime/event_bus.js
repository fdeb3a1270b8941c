// Topic-based publish/subscribe with sticky values. The factory keeps every helper inside its
// own body so that its source text can rebuild the module in a worker.
export const eventBus = {
  name: 'eventBus',
  version: '1.0.0',
  type: 'fw.io.utils',
  dependencies: [],
  factory() {
    function check(topic, allowPattern) {
      if (typeof topic !== 'string' || topic === '') {
        throw new TypeError('eventBus: topic must be a non-empty string');
      }
      if (topic === '*') {
        throw new Error('eventBus: global wildcard "*" is not allowed; use a namespaced pattern like "ns:*"');
      }
      if (!topic.includes('*')) return null;
      if (!allowPattern) throw new Error('eventBus: wildcards not allowed in emit/set/clear topic: ' + topic);
      const prefix = topic.slice(0, -2);
      if (!topic.endsWith(':*') || prefix === '' || prefix.includes('*')) {
        throw new Error(`eventBus: invalid wildcard pattern "${topic}"; only "prefix:*" is allowed`);
      }
      return prefix;
    }
    function checkListener(fn) {
      if (typeof fn !== 'function') throw new TypeError('eventBus: listener must be a function');
    }
    const covers = (prefix, topic) => topic.length > prefix.length + 1 && topic.startsWith(prefix + ':');

    function create() {
      const exact = new Map(); // topic -> Set of listeners
      const patterns = new Map(); // "prefix:*" -> { prefix, listeners }
      const stickies = new Map();

      function call(fn, value, topic, label) {
        try { fn(value, topic); } catch (err) { console.error(label, err); }
      }

      function off(topic, fn) {
        const prefix = check(topic, true);
        const set = prefix === null ? exact.get(topic) : patterns.get(topic)?.listeners;
        if (!set) return;
        set.delete(fn);
        if (set.size === 0) (prefix === null ? exact : patterns).delete(topic);
      }

      function on(topic, fn, options = {}) {
        const prefix = check(topic, true);
        checkListener(fn);
        if (prefix === null) {
          if (!exact.has(topic)) exact.set(topic, new Set());
          exact.get(topic).add(fn);
        } else {
          if (!patterns.has(topic)) patterns.set(topic, { prefix, listeners: new Set() });
          patterns.get(topic).listeners.add(fn);
        }
        if (options && options.replay === true) {
          for (const [t, value] of stickies) {
            if (prefix === null ? t === topic : covers(prefix, t)) call(fn, value, t, 'eventBus sticky replay error:');
          }
        }
        let done = false;
        return () => {
          if (done) return;
          done = true;
          off(topic, fn);
        };
      }

      function emit(topic, payload) {
        check(topic, false);
        const own = exact.get(topic);
        if (own) for (const fn of [...own]) call(fn, payload, topic, 'eventBus handler error:');
        for (const { prefix, listeners } of [...patterns.values()]) {
          if (!covers(prefix, topic)) continue;
          for (const fn of [...listeners]) call(fn, payload, topic, 'eventBus handler error:');
        }
      }

      const sticky = (topic, fn) => on(topic, fn, { replay: true });

      function set(topic, value) {
        check(topic, false);
        stickies.set(topic, value);
        emit(topic, value);
      }

      function clear(topic) {
        if (topic === undefined) { stickies.clear(); return; }
        check(topic, false);
        stickies.delete(topic);
      }

      function scope() {
        const undo = [];
        return {
          on(topic, fn, options) { const u = on(topic, fn, options); undo.push(u); return u; },
          sticky(topic, fn) { const u = sticky(topic, fn); undo.push(u); return u; },
          dispose() {
            for (const u of undo.splice(0)) {
              try { u(); } catch (err) { console.error('eventBus scope dispose error:', err); }
            }
          },
        };
      }

      const topics = () => [...new Set([...exact.keys(), ...patterns.keys(), ...stickies.keys()])];

      return { on, off, emit, sticky, set, clear, scope, topics };
    }

    return { create };
  },
};

export default eventBus;
