// The update service: registers the offline worker, announces a waiting new version once, and
// lets the page check for, apply and identify versions. Without service workers (the desktop
// web view) it hands out a controller that answers "unavailable" to everything.
import { serviceWorker, wrapServiceWorker } from './service_worker.js';

export const DEFAULT_MESSAGES = Object.freeze({
  skipWaiting: 'zel-sw-skip-waiting',
  version: 'zel-sw-version',
});

function inertController(state) {
  return Object.freeze({
    state,
    updateReady: false,
    checkForUpdates: async () => 'unavailable',
    applyUpdate: () => false,
    version: async () => undefined,
    controlled: false,
    dispose() {},
  });
}

const callSafely = (fn, ...args) => {
  if (typeof fn !== 'function') return;
  try { fn(...args); } catch (error) { console.error('swUpdate callback failed:', error); }
};

async function createController(settings, sw) {
  const win = settings.win ?? globalThis;
  const messages = { ...DEFAULT_MESSAGES, ...(settings.messages ?? {}) };
  const registerOptions = settings.registerOptions ?? { type: 'module', updateViaCache: 'none' };
  const installWait = settings.installWait ?? 30000;
  const versionWait = settings.versionWait ?? 2000;
  const { onUpdateReady, onControlled } = settings;

  if (!sw.isSupported) return inertController('unsupported');
  let registration;
  try {
    registration = await sw.register(settings.swUrl, registerOptions);
  } catch (error) {
    console.warn('swUpdate: registration failed:', error);
    return inertController('failed');
  }
  const container = win.navigator.serviceWorker;

  let announced = false;
  let reloadWhenControlled = false;
  const cleanups = [];
  const listen = (target, type, fn) => {
    target.addEventListener(type, fn);
    cleanups.push(() => target.removeEventListener(type, fn));
  };

  const waitingWhileControlled = () => !!(registration.waiting && container.controller);
  const announce = () => {
    if (announced || !waitingWhileControlled()) return;
    announced = true;
    callSafely(onUpdateReady, registration);
  };
  const follow = (worker) => {
    if (!worker) return;
    listen(worker, 'statechange', () => {
      if (worker.state === 'installed') announce();
    });
  };

  listen(registration, 'updatefound', () => follow(registration.installing));
  follow(registration.installing);
  listen(container, 'controllerchange', () => {
    callSafely(onControlled);
    if (reloadWhenControlled) {
      reloadWhenControlled = false;
      win.location.reload();
    }
  });
  announce();
  if (container.controller) callSafely(onControlled);

  // Resolves once `worker` is no longer installing, or after `ms`.
  const leftInstalling = (worker, ms) => new Promise((done) => {
    let timer = null;
    const onState = () => {
      if (worker.state !== 'installing') finish();
    };
    const finish = () => {
      win.clearTimeout(timer);
      worker.removeEventListener('statechange', onState);
      done();
    };
    worker.addEventListener('statechange', onState);
    timer = win.setTimeout(finish, ms);
    onState();
  });

  return Object.freeze({
    state: 'registered',
    get updateReady() { return waitingWhileControlled(); },
    get controlled() { return !!container.controller; },
    async checkForUpdates() {
      if (win.navigator.onLine === false) return 'offline';
      try {
        await registration.update();
      } catch {
        return 'offline';
      }
      if (registration.installing) await leftInstalling(registration.installing, installWait);
      if (!waitingWhileControlled()) return 'current';
      announce();
      return 'ready';
    },
    applyUpdate() {
      const waiting = registration.waiting;
      if (!waiting) return false;
      reloadWhenControlled = true;
      waiting.postMessage({ type: messages.skipWaiting });
      return true;
    },
    version() {
      const worker = container.controller || registration.active;
      if (!worker || typeof win.MessageChannel !== 'function') return Promise.resolve(undefined);
      const channel = new win.MessageChannel();
      return new Promise((resolve) => {
        let timer = null;
        const finish = (value) => {
          win.clearTimeout(timer);
          channel.port1.onmessage = null;
          channel.port1.close();
          resolve(value);
        };
        channel.port1.onmessage = (event) => {
          const data = event.data;
          finish(data && typeof data.version === 'string' ? data.version : undefined);
        };
        timer = win.setTimeout(() => finish(undefined), versionWait);
        try {
          worker.postMessage({ type: messages.version }, [channel.port2]);
        } catch {
          finish(undefined);
        }
      });
    },
    dispose() {
      for (const off of cleanups.splice(0)) off();
    },
  });
}

export const swUpdate = {
  name: 'swUpdate',
  version: '1.0.0',
  type: 'fw.dom.sw',
  dependencies: ['serviceWorker'],
  deps: [serviceWorker],
  factory(sw) {
    return {
      DEFAULT_MESSAGES,
      create(settings) {
        const swUrl = settings && settings.swUrl;
        if (typeof swUrl !== 'string' || swUrl === '') {
          throw new TypeError('swUpdate.create: swUrl must be a non-empty string');
        }
        const win = settings.win ?? globalThis;
        return createController(settings, win === globalThis ? sw : wrapServiceWorker(win));
      },
    };
  },
};

export default swUpdate;
