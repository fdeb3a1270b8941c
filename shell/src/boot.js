// Runs before every page script when the page is inside the desktop host. Without the host's
// native information it does nothing. The web view's page object (__zelWebview: message events
// from the host, invoke for host commands) comes from the platform layer.
(() => {
  'use strict';
  const G = globalThis;

  const TEXTS = {
    en: {
      checking: 'Checking…',
      current: 'You have the latest version ({version}).',
      declined: 'Version {version} is available. Click again to install it.',
      installFailed: 'The update could not be installed.',
      failed: 'Could not check for updates: you seem to be offline, or the site does not answer.',
      busy: 'A check is already running.',
      store: 'This app is updated by the app store it was installed from.',
      unavailable: 'This app cannot check for updates.',
    },
    fr: {
      checking: 'Recherche en cours…',
      current: 'Vous avez la dernière version ({version}).',
      declined: 'La version {version} est disponible. Cliquez de nouveau pour l’installer.',
      installFailed: 'La mise à jour n’a pas pu être installée.',
      failed: 'Impossible de vérifier : vous semblez hors ligne, ou le site ne répond pas.',
      busy: 'Une recherche est déjà en cours.',
      store: 'Cette application est mise à jour par la boutique d’applications qui l’a installée.',
      unavailable: 'Cette application ne peut pas rechercher de mise à jour.',
    },
  };

  function text(key, version) {
    const lang = (G.document && G.document.documentElement && G.document.documentElement.lang) || '';
    const table = /^fr\b/i.test(lang) ? TEXTS.fr : TEXTS.en;
    const template = Object.prototype.hasOwnProperty.call(table, key) ? table[key] : table.failed;
    return template.replace('{version}', version == null ? '' : String(version));
  }

  function allowJsonReplacer(steps) {
    if (Object.prototype.hasOwnProperty.call(G, '__fwSanity')) return;
    Object.defineProperty(G, '__fwSanity', {
      value: Object.freeze({ allowJsonReplacer: true }),
      writable: false, configurable: false, enumerable: false,
    });
    steps.push('fwSanity:allowJsonReplacer');
  }

  function removeServiceWorker(steps) {
    const proto = G.navigator ? Object.getPrototypeOf(G.navigator) : null;
    const descriptor = proto ? Object.getOwnPropertyDescriptor(proto, 'serviceWorker') : undefined;
    if (!descriptor || typeof descriptor.get !== 'function') return;
    let container = null;
    try {
      container = descriptor.get.call(G.navigator);
    } catch {
      container = null;
    }
    if (container && typeof container.getRegistrations === 'function') {
      Promise.resolve()
        .then(() => container.getRegistrations())
        .then((registrations) => {
          for (const registration of registrations) Promise.resolve(registration.unregister()).catch(() => {});
        })
        .catch(() => {});
    }
    if (!descriptor.configurable) return;
    delete proto.serviceWorker;
    steps.push('serviceWorker:removed');
  }

  function makeQueue() {
    const pending = [];
    let consumer = null;
    return {
      push(files) {
        const delivery = Object.freeze({ files: Object.freeze(files.slice()) });
        if (consumer) consumer(delivery);
        else pending.push(delivery);
      },
      api: Object.freeze({
        setConsumer(fn) {
          if (typeof fn !== 'function') {
            throw new TypeError('launchQueue.setConsumer: the consumer must be a function');
          }
          consumer = fn;
          while (pending.length > 0) consumer(pending.shift());
        },
      }),
    };
  }

  function installLaunchQueue(steps) {
    const webview = G.__zelWebview;
    if (!webview || typeof webview.addEventListener !== 'function') return;
    const queue = makeQueue();
    Object.defineProperty(G, 'launchQueue', {
      value: queue.api, writable: false, configurable: false, enumerable: true,
    });
    webview.addEventListener('message', (event) => {
      const data = event.data;
      const objects = event.additionalObjects;
      if (!data || data.zel !== 'launch/1' || !objects || objects.length === 0) return;
      queue.push(Array.from(objects));
    });
    steps.push('launchQueue:native');
  }

  async function aboutCheck(button, channel) {
    const status = G.document.getElementById('app-about-status');
    const show = (key, version) => { if (status) status.textContent = text(key, version); };
    if (channel !== 'site') {
      show('store');
      return;
    }
    const webview = G.__zelWebview;
    if (!webview || typeof webview.invoke !== 'function') {
      show('unavailable');
      return;
    }
    button.disabled = true;
    show('checking');
    try {
      const answer = await webview.invoke('zel_check_update', {});
      show(answer && typeof answer.outcome === 'string' ? answer.outcome : 'failed', answer && answer.version);
    } catch {
      show('failed');
    } finally {
      button.disabled = false;
    }
  }

  function takeOverAboutUpdates(steps, channel) {
    if (typeof G.addEventListener !== 'function') return;
    let running = false;
    G.addEventListener('click', (event) => {
      const target = event.target;
      const button = target && typeof target.closest === 'function' ? target.closest('#app-about-check') : null;
      if (!button) return;
      event.preventDefault();
      event.stopImmediatePropagation();
      if (running) return;
      running = true;
      aboutCheck(button, channel).finally(() => { running = false; });
    }, true);
    steps.push('about:updates');
  }

  function boot() {
    const info = G.__zelNativeInfo;
    if (!info || info.native !== true) return { native: false, steps: [] };
    const channel = info.channel === 'site' ? 'site' : 'store';
    const steps = [];
    allowJsonReplacer(steps);
    removeServiceWorker(steps);
    installLaunchQueue(steps);
    takeOverAboutUpdates(steps, channel);
    return { native: true, steps };
  }

  boot();
})();
