// Installing the page as an application, and receiving the files the system opens with it.

function install({ win = globalThis, onAvailable, onInstalled } = {}) {
  if (!win || typeof win.addEventListener !== 'function') {
    throw new TypeError('installPrompt.install: win must be an EventTarget');
  }
  let kept = null;
  const onPrompt = (event) => {
    // The page offers installation from its own button instead of the browser's bar.
    event.preventDefault();
    kept = event;
    if (typeof onAvailable === 'function') onAvailable(event);
  };
  const onDone = () => {
    kept = null;
    if (typeof onInstalled === 'function') onInstalled();
  };
  win.addEventListener('beforeinstallprompt', onPrompt);
  win.addEventListener('appinstalled', onDone);

  return {
    get available() { return kept !== null; },
    async prompt() {
      if (!kept) return 'unavailable';
      const event = kept;
      kept = null;
      try {
        await event.prompt();
        const choice = await event.userChoice;
        return choice && choice.outcome === 'accepted' ? 'accepted' : 'dismissed';
      } catch {
        return 'dismissed';
      }
    },
    dispose() {
      win.removeEventListener('beforeinstallprompt', onPrompt);
      win.removeEventListener('appinstalled', onDone);
      kept = null;
    },
  };
}

function launchQueue({ win = globalThis, onFiles } = {}) {
  if (typeof onFiles !== 'function') {
    throw new TypeError('installPrompt.launchQueue: onFiles must be a function');
  }
  const queue = win ? win.launchQueue : undefined;
  if (!queue || typeof queue.setConsumer !== 'function') return { supported: false, dispose() {} };
  queue.setConsumer((params) => {
    const files = params && params.files ? [...params.files] : [];
    if (files.length > 0) onFiles(files);
  });
  return {
    supported: true,
    dispose() { queue.setConsumer(() => {}); },
  };
}

export const installPrompt = {
  name: 'installPrompt',
  version: '1.0.0',
  type: 'fw.dom.sw',
  dependencies: [],
  factory() {
    return { install, launchQueue };
  },
};

export default installPrompt;
