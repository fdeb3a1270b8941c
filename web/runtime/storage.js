// Small JSON values in the browser's local and session storage, with change notices.
import { broadcastChannel } from './broadcast_channel.js';

export const storage = {
  name: 'storage',
  version: '1.0.0',
  type: 'fw.dom.fs',
  dependencies: ['broadcastChannel'],
  deps: [broadcastChannel],
  factory(broadcastChannel) {
    const PROBE = '__probe__';
    const settings = { crossTab: true, namespace: '' };
    let localListened = false;

    // An area exists only if it takes a write: private modes and full disks refuse it.
    function probe(kind) {
      try {
        const area = globalThis[kind];
        if (!area) return null;
        area.setItem(PROBE, PROBE);
        area.removeItem(PROBE);
        return area;
      } catch {
        return null;
      }
    }

    function decode(raw) {
      if (raw === null || raw === undefined) return undefined;
      try { return JSON.parse(raw); } catch { return raw; }
    }

    function makeStore(area, isLocal) {
      const listeners = new Map();
      let channel = null;
      let onStorage = null;

      function notify(notice) {
        for (const fn of [...listeners.values()]) {
          try { fn(notice); } catch (err) { console.error('storage listener error:', err); }
        }
      }
      function changed(type, key, value) {
        notify({ type, key, value, cross: false });
        if (channel) channel.post({ type, key, value });
      }

      function startCrossTab() {
        if (!isLocal || !settings.crossTab) return;
        if (broadcastChannel && broadcastChannel.isSupported) {
          const name = settings.namespace ? `storage:${settings.namespace}:local` : 'storage:local';
          channel = broadcastChannel.create(name);
          channel.on((m) => {
            if (!m || typeof m !== 'object') return;
            notify({ type: m.type, key: m.key, value: m.value, cross: true });
          });
        } else if (typeof addEventListener === 'function') {
          onStorage = (event) => {
            // Another window's probe is not a change of anything stored.
            if (event.storageArea !== area || event.key === PROBE) return;
            if (event.key === null) notify({ type: 'clear', key: undefined, value: undefined, cross: true });
            else if (event.newValue === null) notify({ type: 'del', key: event.key, value: undefined, cross: true });
            else notify({ type: 'set', key: event.key, value: decode(event.newValue), cross: true });
          };
          addEventListener('storage', onStorage);
        }
      }
      function stopCrossTab() {
        if (channel) channel.close();
        if (onStorage) removeEventListener('storage', onStorage);
        channel = null;
        onStorage = null;
      }

      return {
        set(key, value) {
          area.setItem(key, JSON.stringify(value));
          changed('set', key, value);
        },
        get: (key) => decode(area.getItem(key)),
        has: (key) => area.getItem(key) !== null,
        del(key) {
          area.removeItem(key);
          changed('del', key, undefined);
        },
        clear() {
          area.clear();
          changed('clear', undefined, undefined);
        },
        keys() {
          const out = [];
          for (let i = 0; i < area.length; i += 1) out.push(area.key(i));
          return out;
        },
        get length() { return area.length; },
        listen: {
          add(id, fn) {
            if (typeof fn !== 'function') throw new TypeError('storage: listener must be a function');
            if (isLocal) localListened = true;
            const first = listeners.size === 0;
            listeners.set(id, fn);
            if (first) startCrossTab();
          },
          del(id) {
            if (!listeners.delete(id)) return;
            if (listeners.size === 0) stopCrossTab();
          },
        },
      };
    }

    const localArea = probe('localStorage');
    const sessionArea = probe('sessionStorage');
    const local = localArea ? makeStore(localArea, true) : null;
    const session = sessionArea ? makeStore(sessionArea, false) : null;

    function configure(options) {
      if (localListened) throw new Error('storage: configure must be called before any listen.add');
      const { crossTab, namespace } = options || {};
      if (namespace !== undefined && (typeof namespace !== 'string' || namespace.includes(':'))) {
        throw new TypeError('storage: namespace must be a string without ":"');
      }
      if (crossTab !== undefined && typeof crossTab !== 'boolean') {
        throw new TypeError('storage: crossTab must be a boolean');
      }
      if (namespace !== undefined) settings.namespace = namespace;
      if (crossTab !== undefined) settings.crossTab = crossTab;
    }

    return { local, session, isSupported: !!(local || session), configure };
  },
};

export default storage;
