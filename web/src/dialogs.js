// The Help and About dialogs of the page shell. Their markup is in index.html; these
// controllers fill, open and relabel them. Help shows the help page of the interface language,
// rebuilt from an allowlist so that nothing of the page but its text and structure gets in.

const HTML_NS = 'http://www.w3.org/1999/xhtml';
const ID_PREFIX = 'app-help-';
const SITE = /^https:\/\/[a-z0-9.-]+\/$/;

// Element → the attributes it keeps.
const HELP_ALLOW = {
  p: [], ul: [], ol: [], li: [], nav: ['aria-label'], h2: ['id'], h3: ['id'],
  table: [], thead: [], tbody: [], tr: [], th: [], td: [],
  kbd: [], code: [], strong: [], em: [], a: ['href'], span: [],
};
const DROPPED = new Set(['script', 'style']);

const STATUS_TEXT = {
  current: 'about.current', ready: 'about.ready', offline: 'about.offline', unavailable: 'about.unavailable',
};

// Both controllers take their settings as a record or, in the order listed, as arguments.
function settings(args, names) {
  const first = args[0];
  if (first && typeof first === 'object' && !('createElement' in first) && args.length === 1) return first;
  return Object.fromEntries(names.map((n, i) => [n, args[i]]));
}

function showModal(dialog) {
  if (dialog.open) return;
  if (typeof dialog.showModal === 'function') {
    try {
      dialog.showModal();
      return;
    } catch { /* not in the document, or shown otherwise already */ }
  }
  dialog.setAttribute('open', '');
}

function closeDialog(dialog) {
  if (typeof dialog.close === 'function') dialog.close();
  else dialog.removeAttribute('open');
}

function relabelMarked(root, t) {
  if (!root) return;
  for (const el of root.querySelectorAll('[data-i18n]')) el.textContent = t(el.getAttribute('data-i18n'));
}

export function helpLanguage(locale) {
  return locale === 'fr' ? 'fr' : 'en';
}

// The content of the help page's `main`, copied into a fragment of `doc` by the allowlist.
export function rebuildHelp(doc, text) {
  const parsed = new DOMParser().parseFromString(String(text ?? ''), 'text/html');
  const fragment = doc.createDocumentFragment();
  const main = parsed.querySelector('main');
  if (!main) return fragment;
  // Depth first on an explicit stack (a deeply nested page cannot exhaust the call stack);
  // children go on in reverse, so they are appended in document order.
  const stack = [];
  const pushChildren = (from, into) => {
    for (let c = from.lastChild; c; c = c.previousSibling) stack.push([c, into]);
  };
  pushChildren(main, fragment);
  while (stack.length) {
    const [node, into] = stack.pop();
    if (node.nodeType === 3) {
      into.append(doc.createTextNode(node.data));
      continue;
    }
    if (node.nodeType !== 1) continue;
    const tag = node.localName;
    const html = node.namespaceURI === HTML_NS;
    if (DROPPED.has(tag)) continue;
    if (!html || !Object.hasOwn(HELP_ALLOW, tag)) {
      pushChildren(node, into); // its children take its place
      continue;
    }
    const el = doc.createElement(tag);
    for (const name of HELP_ALLOW[tag]) {
      const value = node.getAttribute(name);
      if (value === null) continue;
      if (name === 'id') el.id = ID_PREFIX + value;
      else if (name === 'href') {
        if (value.startsWith('#')) el.setAttribute('href', `#${ID_PREFIX}${value.slice(1)}`);
      } else el.setAttribute(name, value);
    }
    if (node.classList.contains('note')) el.className = 'app-help-note';
    into.append(el);
    pushChildren(node, el);
  }
  return fragment;
}

export function createHelp(...args) {
  const { document: doc, t, locale, loader } = settings(args, ['document', 't', 'locale', 'loader']);
  const dialog = doc.getElementById('app-help');
  const body = doc.getElementById('app-help-body');
  const closeButton = doc.getElementById('app-help-close');
  const currentLanguage = () => helpLanguage(typeof locale === 'function' ? locale() : locale);
  const load = loader ?? ((lang) => defaultLoader(doc, lang));

  const cache = new Map();
  let latest = null; // language of the latest load request
  let shown = null; // language of the page in the body, when one is there

  async function loadHelp(lang) {
    latest = lang;
    let pending = cache.get(lang);
    if (!pending) {
      pending = Promise.resolve().then(() => load(lang));
      cache.set(lang, pending);
    }
    let text;
    try {
      text = await pending;
    } catch {
      if (cache.get(lang) === pending) cache.delete(lang);
      if (latest !== lang) return;
      const note = doc.createElement('p');
      note.className = 'app-help-note';
      note.textContent = t('help.unavailable');
      body.replaceChildren(note);
      shown = null;
      return;
    }
    if (latest !== lang) return;
    body.replaceChildren(rebuildHelp(doc, text));
    shown = lang;
    body.scrollTop = 0;
  }

  function inBody(id) {
    const el = id ? doc.getElementById(id) : null;
    return el && body.contains(el) ? el : null;
  }

  body?.addEventListener('click', (event) => {
    const link = event.target?.closest?.('a[href^="#"]');
    if (!link || !body.contains(link)) return;
    event.preventDefault();
    const target = inBody(link.getAttribute('href').slice(1));
    if (target) target.scrollIntoView({ block: 'start' });
  });
  closeButton?.addEventListener('click', () => close());

  async function open(section) {
    if (!dialog || !body) return;
    showModal(dialog);
    const lang = currentLanguage();
    if (!body.hasChildNodes() || shown !== lang) await loadHelp(lang);
    const target = section ? inBody(ID_PREFIX + section) : null;
    if (target) target.scrollIntoView({ block: 'start' });
    else body.scrollTop = 0;
  }

  function close() {
    if (dialog) closeDialog(dialog);
  }

  function label() {
    if (closeButton) {
      closeButton.setAttribute('aria-label', t('help.close'));
      closeButton.title = t('help.close');
    }
    relabelMarked(dialog, t);
    if (!dialog?.open || !body) return;
    const lang = currentLanguage();
    // Compared with the latest request, not what is shown, so a quick switch back wins.
    if ((latest ?? shown) !== lang) loadHelp(lang);
  }

  label();
  return { open, close, label };
}

async function defaultLoader(doc, lang) {
  const path = `help/${lang}.html`;
  const response = await fetch(new URL(path, doc.baseURI), { credentials: 'same-origin' });
  if (!response.ok) throw new Error(`${path}: HTTP ${response.status}`);
  return response.text();
}

export function createAbout(...args) {
  const { document: doc, t, locale, offline, onReady } = settings(args, ['document', 't', 'locale', 'offline', 'onReady']);
  const $ = (id) => doc.getElementById(id);
  const dialog = $('app-about');
  const openButton = $('app-about-open');
  const xButton = $('app-about-x');
  const closeButton = $('app-about-close');
  const checkButton = $('app-about-check');
  const status = $('app-about-status');
  const build = $('app-about-build');
  const files = $('app-about-files');
  const reader = $('app-about-reader');
  const readerText = $('app-about-reader-text');
  const readerClose = $('app-about-reader-close');
  const currentLocale = () => String((typeof locale === 'function' ? locale() : locale) ?? '');

  let before = null; // focused when the dialog opened
  let asked = false;
  let version = null; // null: unknown or none; "dev"; or a version text
  let statusKey = '';
  let readerLink = null;
  let passing = null; // a link whose click goes to the platform

  // The maker's legal pages sit on the site the promotion link points to.
  const legal = [];
  const promo = dialog?.querySelector('.app-about-promo a');
  const site = promo?.getAttribute('href') ?? '';
  if (files && SITE.test(site)) {
    for (const [key, page] of [['about.legal', 'legal'], ['about.privacy', 'privacy']]) {
      const item = doc.createElement('li');
      const link = doc.createElement('a');
      link.target = '_blank';
      link.rel = 'noopener noreferrer';
      item.append(link);
      files.append(item);
      legal.push({ link, key, page });
    }
  }

  function label() {
    if (xButton) {
      xButton.setAttribute('aria-label', t('help.close'));
      xButton.title = t('help.close');
    }
    relabelMarked(dialog, t);
    relabelMarked(reader, t);
    const fr = currentLocale().startsWith('fr');
    for (const { link, key, page } of legal) {
      link.href = `${site}${fr ? 'fr/' : ''}${page}`;
      link.textContent = t(key);
    }
    if (status) status.textContent = statusKey ? t(statusKey) : '';
    if (build) {
      if (!version) build.textContent = '';
      else if (version === 'dev') build.textContent = `(${t('about.dev')})`;
      else build.textContent = `(${t('about.build', { version })})`;
    }
  }

  function restoreFocus() {
    const target = before && before.isConnected && before !== doc.body ? before : openButton;
    before = null;
    target?.focus?.();
  }

  async function askVersion() {
    try {
      const controller = await offline;
      const answer = await (typeof controller?.version === 'function' ? controller.version() : controller?.version);
      version = typeof answer === 'string' && answer ? answer : null;
    } catch {
      version = null;
    }
    label();
  }

  async function open() {
    if (!dialog) return;
    if (!dialog.open) before = doc.activeElement;
    showModal(dialog);
    if (!asked) {
      asked = true;
      await askVersion();
    }
  }

  function close() {
    if (!dialog) return;
    const modal = typeof dialog.close === 'function';
    closeDialog(dialog);
    // Without dialog support there is no close event to restore focus from.
    if (!modal) restoreFocus();
  }

  async function checkForUpdates() {
    if (checkButton) checkButton.disabled = true;
    statusKey = 'about.checking';
    label();
    let answer;
    try {
      const controller = await offline;
      answer = controller ? await controller.checkForUpdates() : 'unavailable';
    } catch {
      answer = 'unavailable';
    }
    statusKey = STATUS_TEXT[answer] ?? 'about.unavailable';
    if (answer === 'ready' && typeof onReady === 'function') onReady();
    if (checkButton) checkButton.disabled = false;
    label();
    return answer;
  }

  async function read(event, link) {
    event.preventDefault();
    let text;
    try {
      const response = await fetch(link.href, { credentials: 'same-origin' });
      if (!response.ok) throw new Error(`HTTP ${response.status}`);
      text = await response.text();
    } catch {
      passing = link;
      link.click();
      return;
    }
    readerText.textContent = text;
    readerLink = link;
    readerText.scrollTop = 0;
    showModal(reader);
  }

  files?.addEventListener('click', (event) => {
    const link = event.target?.closest?.('a');
    if (!link || !files.contains(link)) return;
    if (link === passing) {
      passing = null;
      return;
    }
    if (!reader || !readerText || link.hasAttribute('target') || event.defaultPrevented) return;
    if (event.ctrlKey || event.metaKey || event.shiftKey || event.altKey || event.button !== 0) return;
    read(event, link);
  });

  openButton?.addEventListener('click', () => open());
  xButton?.addEventListener('click', () => close());
  closeButton?.addEventListener('click', () => close());
  checkButton?.addEventListener('click', () => checkForUpdates());
  dialog?.addEventListener('close', restoreFocus);
  readerClose?.addEventListener('click', () => reader && closeDialog(reader));
  reader?.addEventListener('close', () => {
    if (readerLink?.isConnected) readerLink.focus();
  });

  label();
  return { open, close, checkForUpdates, label };
}

export default { createHelp, createAbout, rebuildHelp, helpLanguage };
