// Named channels between windows of the same origin, with listeners isolated from each other.
export const broadcastChannel = {
  name: 'broadcastChannel',
  type: 'fw.dom.net',
  dependencies: [],
  factory() {
    const isSupported = typeof BroadcastChannel === 'function';

    function create(name) {
      if (!isSupported) throw new Error('broadcastChannel: BroadcastChannel is not available in this environment');
      const channel = new BroadcastChannel(name);
      const listeners = new Set();
      let closed = false;
      channel.onmessage = (event) => {
        for (const fn of [...listeners]) {
          try { fn(event.data, event); } catch (err) { console.error('broadcastChannel listener error:', err); }
        }
      };
      const off = (fn) => { listeners.delete(fn); };
      return {
        name: channel.name,
        post(message) {
          if (!closed) channel.postMessage(message);
        },
        on(fn) {
          if (typeof fn !== 'function') throw new TypeError('broadcastChannel.on: listener must be a function');
          listeners.add(fn);
          return () => off(fn);
        },
        off,
        close() {
          if (closed) return;
          closed = true;
          listeners.clear();
          channel.onmessage = null;
          channel.close();
        },
      };
    }

    return { isSupported, create };
  },
};

export default broadcastChannel;
