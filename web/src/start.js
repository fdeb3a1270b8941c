// The page's start-up, built into the main bundle src/main.js: hardens the realm first, then
// starts the page once the document is interactive: texts, the converter, Help and About, and
// the offline and install services. Nothing there waits for the core module: it is fetched at
// the end of the start-up, and the converter builds the files it was given when it has arrived.
import { applyBase } from '../sanity/base.js';
import { createEnvironment } from '../runtime/environment.js';
import { storage } from '../runtime/storage.js';
import { serviceWorker } from '../runtime/service_worker.js';
import { swUpdate, DEFAULT_MESSAGES } from '../runtime/sw_update.js';
import { installPrompt } from '../runtime/install_prompt.js';
import { i18n, startLocale, loadCatalogs, fillPage, bindLanguageSelect } from './i18n.js';
import { createHelp, createAbout } from './dialogs.js';
import { nextTask } from '../runtime/tasks.js';
import { createConverter } from './converter.js';
import { prefetchCore } from '../core/core.js';

const OPTIONS_KEY = 'zel-pagewright.options';

const sanity = applyBase();
const env = createEnvironment();

function sanityMark(result) {
  if (result && result.applied) return 'base';
  if (result && result.reason) return `off:${result.reason}`;
  return 'unknown';
}

function readOptions(store) {
  try {
    const value = store ? store.get(OPTIONS_KEY) : undefined;
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? value : undefined;
  } catch {
    return undefined;
  }
}

// The files of one launch, all read before any reaches the converter, in the launch's order.
// One that cannot be opened goes on as a file whose bytes cannot be read, so the converter
// names it rather than it vanishing.
async function launchedFiles(handles) {
  const read = await Promise.allSettled(handles.map((handle) => handle.getFile()));
  return read.map((r, i) => (r.status === 'fulfilled' ? r.value
    : { name: String(handles[i]?.name ?? ''), size: 0, arrayBuffer: () => Promise.reject(r.reason) }));
}

// Resolves once the page has loaded and the browser has a moment to spare.
function pageSettled(doc) {
  return new Promise((resolve) => {
    const whenIdle = () => {
      if (typeof requestIdleCallback === 'function') requestIdleCallback(() => resolve(), { timeout: 5000 });
      else setTimeout(resolve, 1000);
    };
    if (doc.readyState === 'complete') whenIdle();
    else doc.defaultView.addEventListener('load', whenIdle, { once: true });
  });
}

// Each step of the start-up runs in a task of its own, so that none holds the page for long
// and the page answers between them.
async function start(doc) {
  const $ = (id) => doc.getElementById(id);
  const registry = env.runtime;
  // Apart from the task that evaluated the scripts and hardened the realm.
  await nextTask();
  const catalogsLoad = loadCatalogs();
  await nextTask();
  registry.registerAllDeep([serviceWorker, storage, i18n, installPrompt, swUpdate]);
  await nextTask();

  // The first use of the browser's storage waits for it to read the site's records.
  let store = null;
  try {
    store = registry.resolve('storage').local;
  } catch { /* no store: defaults, nothing remembered */ }
  const locale = startLocale({ store });
  const catalogs = await catalogsLoad;
  await nextTask();

  const translator = registry.resolve('i18n').create({ locale, fallback: 'en', catalogs });
  const t = (key, values) => translator.t(key, values);
  const currentLocale = () => translator.locale;

  const help = createHelp({ document: doc, t, locale: currentLocale });

  const host = $('converter');
  let converter = null;
  try {
    converter = await createConverter(host, {
      runtime: registry,
      locale: translator.locale,
      options: readOptions(store),
      catalogs,
      onOptions(record) {
        try { if (store) store.set(OPTIONS_KEY, record); } catch { /* remembered next time, or never */ }
      },
      onHelp: () => help.open(),
    });
  } catch (error) {
    console.error('the converter could not start:', error);
  }
  await nextTask();

  let about = null;
  fillPage(doc, translator);
  bindLanguageSelect($('app-lang'), {
    translator,
    store,
    onSwitch(lang) {
      if (converter) converter.setLocale(lang);
      fillPage(doc, translator);
      if (about) about.label();
      help.label();
    },
  });

  await nextTask();

  const installButton = $('app-install');
  const installer = registry.resolve('installPrompt').install({
    win: window,
    onAvailable() { installButton.hidden = false; },
    onInstalled() { installButton.hidden = true; },
  });
  installButton.addEventListener('click', () => {
    installButton.hidden = true;
    installer.prompt();
  });
  let launches = Promise.resolve();
  registry.resolve('installPrompt').launchQueue({
    win: window,
    onFiles(handles) {
      launches = launches.then(async () => {
        const files = await launchedFiles(handles);
        if (files.length > 0 && converter) await converter.add(files);
      }).catch((error) => console.error('launched files could not be added:', error));
    },
  });

  await nextTask();

  const updateBar = $('app-update');
  const showUpdateBar = () => { updateBar.hidden = false; };
  // Registered once the start-up is done and the page has settled: the worker's first install
  // fetches every file of the app beside the page's thread.
  let startedUp;
  const startUpDone = new Promise((resolve) => { startedUp = resolve; });
  const offline = startUpDone.then(() => pageSettled(doc)).then(() => registry.resolve('swUpdate').create({
    swUrl: new URL('sw.js', doc.baseURI).href,
    messages: { skipWaiting: DEFAULT_MESSAGES.skipWaiting, version: DEFAULT_MESSAGES.version },
    onUpdateReady: showUpdateBar,
    onControlled() { $('app-offline').hidden = false; },
  }));

  $('app-update-apply').addEventListener('click', async () => {
    (await offline).applyUpdate();
  });
  $('app-update-later').addEventListener('click', () => { updateBar.hidden = true; });

  try {
    about = createAbout({ document: doc, t, locale: currentLocale, offline, onReady: showUpdateBar });
    host.setAttribute('data-sanity', sanityMark(sanity));
    // The core is fetched and compiled (in its worker) once the start-up is done: its compilation
    // runs beside the page's thread, which it would slow on a device with few cores. It is
    // instantiated when the first file needs it; a file added sooner asks for all of it at once.
    await nextTask();
    prefetchCore();
  } finally {
    startedUp();
  }
}

env.domReady.loaded(() => {
  start(document).catch((error) => console.error('start-up failed:', error));
});
