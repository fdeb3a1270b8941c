// The page's view of its service worker container: registration, updates and messages, with
// one clear error where the browser (or the desktop web view) offers no service workers.

const UNAVAILABLE = 'serviceWorker: navigator.serviceWorker is not available';

// Built over a given window, so the update service can work on another one (tests, frames).
export function wrapServiceWorker(win = globalThis) {
  const container = () => {
    const nav = win && win.navigator;
    return nav && nav.serviceWorker ? nav.serviceWorker : null;
  };
  const need = () => {
    const c = container();
    if (!c) throw new Error(UNAVAILABLE);
    return c;
  };
  const registrations = async (scope) => {
    const all = await need().getRegistrations();
    if (scope === undefined || scope === null) return [...all];
    const wanted = new URL(String(scope), win.location ? win.location.href : undefined).href;
    return [...all].filter((r) => r.scope === wanted || r.scope === String(scope));
  };

  return {
    get isSupported() { return container() !== null; },
    async register(url, options) {
      return need().register(url, options);
    },
    async unregister(scope) {
      let removed = false;
      for (const registration of await registrations(scope)) {
        if (await registration.unregister()) removed = true;
      }
      return removed;
    },
    ready() {
      return need().ready;
    },
    async update(scope) {
      const list = await registrations(scope);
      await Promise.all(list.map((r) => r.update()));
      return list.length > 0;
    },
    onUpdate(fn) {
      const c = need();
      if (typeof fn !== 'function') throw new TypeError('serviceWorker.onUpdate: fn must be a function');
      const attached = [];
      let stopped = false;
      const watch = (registration) => {
        const found = () => {
          if (!stopped && (registration.installing || registration.waiting)) fn(registration);
        };
        registration.addEventListener('updatefound', found);
        attached.push(() => registration.removeEventListener('updatefound', found));
      };
      Promise.resolve(c.getRegistrations()).then((list) => {
        if (!stopped) for (const r of list) watch(r);
      }, () => {});
      return () => {
        stopped = true;
        for (const off of attached.splice(0)) off();
      };
    },
    postMessage(message) {
      const controller = need().controller;
      if (!controller) throw new Error('serviceWorker: no active controller');
      controller.postMessage(message);
    },
    onMessage(fn) {
      const c = container();
      if (!c || typeof fn !== 'function') return () => {};
      const listener = (event) => fn(event.data, event);
      c.addEventListener('message', listener);
      return () => c.removeEventListener('message', listener);
    },
    get controller() {
      const c = container();
      return c ? c.controller ?? null : null;
    },
  };
}

export const serviceWorker = {
  name: 'serviceWorker',
  version: '1.0.0',
  type: 'fw.dom.sw',
  dependencies: [],
  factory() {
    return wrapServiceWorker(globalThis);
  },
};

export default serviceWorker;
