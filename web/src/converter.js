// The converter: an ordered list of Markdown files, the page options, a full rebuild of the
// page at every change, the preview, and the ways out (save, download, clipboard). Parsing
// and page assembly stay in the core; this file only gathers, shows and hands over. It is
// shown and takes files before the core has arrived; what is listed meanwhile is built then.
import { ModuleRuntime } from '../runtime/module_runtime.js';
import { a11y } from '../runtime/a11y.js';
import { download } from '../runtime/download.js';
import { fileIntake } from '../runtime/file_intake.js';
import { fsAccess } from '../runtime/fs_access.js';
import { clipboard } from '../runtime/clipboard.js';
import { keybindings } from '../runtime/keybindings.js';
import { nextTask } from '../runtime/tasks.js';
import { loadCore } from '../core/core.js';
import { bootstrapMd } from '../core/records.js';
import { build } from '../core/build_request.js';
import { i18n, browserLanguages, chooseLocale, converterTexts, loadCatalogs } from './i18n.js';
import { createPreview } from './preview.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const ICONS = {
  open: 'M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z',
  help: 'M12 3a9 9 0 1 0 0 18 9 9 0 0 0 0-18zM9.5 9.5a2.5 2.5 0 1 1 3.5 2.3c-.6.3-1 .8-1 1.5v.7M12 17v.5',
  remove: 'M6 6l12 12M18 6L6 18',
  new: 'M7 3h7l5 5v13H7zM14 3v5h5M13 11v6M10 14h6',
  up: 'M6 15l6-6 6 6',
  down: 'M6 9l6 6 6-6',
};
const WIDTHS = ['wide', 'reading'];
const SAVED_OPTIONS = new Set(['theme', 'width', 'lang', 'toc', 'label']);
const UNTITLED = 'untitled.md';
const COPIED_MS = 2000;
const REFUSED_MS = COPIED_MS * 3;
const HTML_TYPE = { description: 'HTML', accept: { 'text/html': ['.html'] } };

const CORE_UNAVAILABLE = Object.freeze({
  ok: false, error: { code: 'core/unavailable', message: 'the page builder could not be loaded' },
});

const isBlank = (value) => String(value ?? '').trim() === '';
const hasExtension = (name) => /\.[^./\\]+$/.test(name);

// The diagram engine from its own chunk, registered in the converter's registry.
async function loadDiagrams(registry) {
  const { diagramModules } = await import('../core/diagram_modules.js');
  registry.registerAllDeep(diagramModules);
  return registry.resolve('graphic.diagram');
}

// Larger than any Markdown file people write: taking it would hold the page for minutes.
const MAX_FILE_BYTES = 10 * 1024 * 1024;

// The text of a file, decoded as UTF-8 (a leading byte order mark goes, bad bytes become
// U+FFFD), or why it is not taken: too large, unreadable, or not text (a NUL byte, which no
// UTF-8 text holds and every binary format soon does).
async function readText(file) {
  if (Number(file.size ?? 0) > MAX_FILE_BYTES) return { refused: 'file/too-large' };
  let bytes;
  try {
    bytes = typeof file.arrayBuffer === 'function' ? new Uint8Array(await file.arrayBuffer())
      : new TextEncoder().encode(String(await file.text()));
  } catch {
    return { refused: 'file/unreadable' };
  }
  if (bytes.length > MAX_FILE_BYTES) return { refused: 'file/too-large' };
  if (bytes.includes(0)) return { refused: 'file/not-text' };
  return { text: new TextDecoder().decode(bytes) };
}

const REFUSAL_REASONS = {
  'file/too-large': 'files.tooLarge', 'file/unreadable': 'files.unreadable', 'file/not-text': 'files.notText',
};

// `settings.catalogs`: the interface texts, when the page has them already (else fetched).
export async function createConverter(host, settings = {}) {
  const doc = host.ownerDocument;
  const registry = settings.runtime ?? new ModuleRuntime();
  registry.registerAllDeep([i18n, a11y, download, fileIntake, fsAccess, clipboard, keybindings]);
  const catalogs = settings.catalogs ?? await loadCatalogs();
  const announcer = registry.resolve('a11y');
  const saveFiles = settings.fsAccess ?? registry.resolve('fsAccess');
  const downloads = settings.download ?? registry.resolve('download');
  const board = settings.clipboard ?? registry.resolve('clipboard');
  const loadEngine = settings.diagrams ?? loadDiagrams;

  const locale = settings.locale ?? chooseLocale(browserLanguages());
  const texts = converterTexts(registry.resolve('i18n').create({ locale, fallback: 'en', catalogs }));
  const t = (key, values) => texts.t(key, values);
  // The elements in tasks of their own: with the services and texts above, one task was long.
  await nextTask();

  // ---- elements -------------------------------------------------------------------------

  function el(tag, attributes = {}, ...children) {
    const node = doc.createElement(tag);
    for (const [name, value] of Object.entries(attributes)) {
      if (name === 'className') node.className = value;
      else if (value === true) node.setAttribute(name, '');
      else if (value !== false && value !== undefined) node.setAttribute(name, String(value));
    }
    node.append(...children);
    return node;
  }

  function icon(name) {
    const svg = doc.createElementNS(SVG_NS, 'svg');
    svg.setAttribute('class', 'pgw-icon');
    svg.setAttribute('viewBox', '0 0 24 24');
    svg.setAttribute('aria-hidden', 'true');
    svg.setAttribute('focusable', 'false');
    const path = doc.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', ICONS[name]);
    svg.append(path);
    return svg;
  }

  const button = (className, action, ...children) =>
    el('button', { type: 'button', className: `pgw-btn ${className}`, 'data-action': action }, ...children);
  const iconButton = (action, name, extra = '') =>
    button(`pgw-btn--icon${extra ? ` ${extra}` : ''}`, action, icon(name));
  const labelled = (key) => el('span', { 'data-label': key });
  const nameButton = (node, name) => {
    node.setAttribute('aria-label', name);
    node.setAttribute('title', name);
  };

  const openButton = button('pgw-btn--primary', 'open', icon('open'), labelled('converter.open'));
  const pasteToggle = button('pgw-btn--text', 'paste', icon('new'), labelled('converter.paste'));
  pasteToggle.setAttribute('aria-expanded', 'false');
  const helpButton = iconButton('help', 'help');
  helpButton.hidden = typeof settings.onHelp !== 'function';
  const bar = el('div', { className: 'pgw-bar', role: 'toolbar' }, openButton, pasteToggle, helpButton);

  const pasteName = el('input', { type: 'text', 'data-option': 'pasteName', autocomplete: 'off' });
  const pasteText = el('textarea', { rows: 10, spellcheck: 'false' });
  const pasteAdd = button('pgw-btn--primary', 'pasteAdd', labelled('paste.add'));
  const pasteCancel = button('pgw-btn--text', 'pasteCancel', labelled('paste.cancel'));
  const pasteForm = el('div', { className: 'pgw-paste', role: 'region', hidden: true },
    el('label', { className: 'pgw-field' }, labelled('paste.name'), pasteName),
    el('label', { className: 'pgw-field' }, labelled('paste.text'), pasteText),
    el('div', { className: 'pgw-actions' }, pasteAdd, pasteCancel));

  const input = el('input', {
    className: 'pgw-visually-hidden', type: 'file', multiple: true,
    accept: '.md,.markdown,text/markdown', tabindex: -1,
  });

  const list = el('ul', { className: 'pgw-files' });
  const capability = el('p', { className: 'pgw-note pgw-capability' });
  const controls = {
    // Its options are the core's theme list: filled in, and the select enabled, when the
    // core arrives.
    theme: el('select', { 'data-option': 'theme', disabled: true }),
    width: el('select', { 'data-option': 'width' }, ...WIDTHS.map((name) => el('option', { value: name }))),
    title: el('input', { type: 'text', 'data-option': 'title' }),
    lang: el('input', { type: 'text', 'data-option': 'lang', autocomplete: 'off', spellcheck: 'false' }),
    label: el('input', { type: 'text', 'data-option': 'label' }),
    version: el('input', { type: 'text', 'data-option': 'version' }),
    // Made a date field when the options are first shown: creating one is a long task (the
    // browser builds its calendar parts) that start-up need not pay.
    date: el('input', { 'data-option': 'date' }),
    toc: el('input', { type: 'checkbox', 'data-option': 'toc' }),
  };
  const field = (key, control, ...after) => el('label', { className: 'pgw-field' }, labelled(key), control, ...after);
  const form = el('div', { className: 'pgw-form' },
    el('fieldset', {}, el('legend', { 'data-label': 'options.page' }),
      field('options.theme', controls.theme), field('options.width', controls.width),
      field('options.title', controls.title),
      field('options.lang', controls.lang, el('span', { className: 'pgw-note', 'data-label': 'options.langNote' }))),
    el('fieldset', {}, el('legend', { 'data-label': 'options.stamp' }),
      field('options.label', controls.label), field('options.version', controls.version),
      field('options.date', controls.date)),
    el('label', { className: 'pgw-check' }, controls.toc, labelled('options.toc')));
  const side = el('aside', { className: 'pgw-side' }, list, capability, form);
  // Built over several tasks, none of them long.
  await nextTask();

  const dropText = el('span', { className: 'pgw-drop-text' });
  const dropNote = el('span', { className: 'pgw-note' });
  const drop = el('div', { className: 'pgw-drop', role: 'button', tabindex: 0 }, dropText, dropNote);
  const empty = el('p', { className: 'pgw-empty' });
  const saveButton = button('pgw-btn--primary', 'save');
  const copyButton = button('pgw-btn--text', 'copy');
  const state = el('p', { className: 'pgw-state' });
  const feedback = el('span', { className: 'pgw-note pgw-feedback', 'aria-live': 'polite' });
  const alert = el('div', { className: 'pgw-alert', role: 'alert' });
  const notesSummary = el('summary');
  const notesList = el('ul');
  const notesEmpty = el('p', { className: 'pgw-note' });
  const notes = el('details', { className: 'pgw-notes' }, notesSummary, notesList, notesEmpty);
  const previewNote = el('p', { className: 'pgw-note' });
  const previewBox = el('div', { className: 'pgw-preview', role: 'region' });
  const result = el('div', { className: 'pgw-result' },
    el('div', { className: 'pgw-actions' }, saveButton, copyButton, state, feedback),
    alert, notes, previewNote, previewBox);
  // Files a batch did not take, and why; shown in the empty state too.
  const refusedBox = el('div', { className: 'pgw-refused', role: 'alert', hidden: true });
  const view = el('div', { className: 'pgw-view', role: 'region' }, refusedBox, drop, empty, result);

  const section = el('section', { className: 'pgw' },
    bar, pasteForm, input, el('div', { className: 'pgw-body' }, side, view));
  const preview = createPreview(previewBox, { picture: () => t('result.picture') });

  // ---- state ----------------------------------------------------------------------------

  let core = null;
  let coreLoad = null;
  let theme = null;
  let entries = [];
  let nextId = 1;
  let outcome = null;
  let copyState = '';
  let copyTimer = null;
  let engine = null;
  let engineLoad = null;
  let langSet = false;
  let queue = Promise.resolve();
  let buildOnArrival = false;
  let destroyed = false;
  let refused = [];

  // ---- options --------------------------------------------------------------------------

  controls.width.value = 'wide';
  controls.lang.value = texts.locale;
  controls.toc.checked = true;
  const saved = settings.options !== null && typeof settings.options === 'object' ? settings.options : {};
  if (typeof saved.width === 'string' && WIDTHS.includes(saved.width)) controls.width.value = saved.width;
  if (saved.langSet === true && typeof saved.lang === 'string' && !isBlank(saved.lang)) {
    controls.lang.value = saved.lang;
    langSet = true;
  }
  if (typeof saved.toc === 'boolean') controls.toc.checked = saved.toc;
  if (typeof saved.label === 'string') controls.label.value = saved.label;

  // Until the theme list is there, the saved theme is kept as it was.
  const savedRecord = () => ({
    theme: theme ? controls.theme.value : String(saved.theme ?? ''),
    width: controls.width.value,
    lang: langSet ? controls.lang.value : '',
    langSet,
    toc: controls.toc.checked,
    label: controls.label.value,
  });

  for (const [name, control] of Object.entries(controls)) {
    control.addEventListener('change', () => {
      if (name === 'lang') {
        langSet = !isBlank(controls.lang.value);
        if (!langSet) controls.lang.value = texts.locale;
      }
      update();
      if (typeof settings.onOptions === 'function' && SAVED_OPTIONS.has(name)) settings.onOptions(savedRecord());
    });
  }

  // ---- build ----------------------------------------------------------------------------

  const documents = () => entries.map((e) => ({ path: e.name, source: e.source }));
  const holdsDiagram = () => entries.some((e) => e.diagram);
  // The same sheet whichever documents hold the diagrams.
  let diagramSheet = null;
  const diagramCss = () => {
    const holder = entries.find((e) => e.diagram);
    diagramSheet ??= core.diagramCss([{ path: holder.name, source: holder.source }]);
    return diagramSheet;
  };

  function rebuild() {
    if (entries.length === 0) {
      side.hidden = true;
      result.hidden = true;
      drop.hidden = false;
      empty.hidden = false;
      outcome = null;
      preview.clear();
      return;
    }
    drop.hidden = true;
    empty.hidden = true;
    if (controls.date.type !== 'date') controls.date.type = 'date';
    side.hidden = false;
    result.hidden = false;
    if (!core) {
      // Listed and waiting for the core, or told that it could not be loaded.
      outcome = coreLoad ? null : CORE_UNAVAILABLE;
      preview.clear();
      if (outcome) announcer.announce(t('result.announceError'), 'polite');
      relabel();
      return;
    }
    const docs = documents();
    const diagrams = holdsDiagram();
    const lang = controls.lang.value;
    const options = {
      theme: controls.theme.value,
      title: controls.title.value,
      lang,
      tocLabel: core.tocLabel(lang, texts.locale),
      classification: { label: controls.label.value, version: controls.version.value, date: controls.date.value },
      ...(controls.toc.checked ? {} : { toc: false }),
      css: core.widthCss(controls.width.value) + (engine && diagrams ? diagramCss() : ''),
    };
    outcome = build(core, docs, options, engine ?? undefined);
    if (outcome.ok && diagrams && !engine) {
      outcome.warnings = [...outcome.warnings,
        { code: 'diagram/unavailable', document: '', detail: 'the diagram code could not be loaded' }];
    }
    if (outcome.ok) {
      preview.show(outcome.html, theme.css(options.theme) + options.css);
      announcer.announce(t('result.announceBuilt'), 'polite');
    } else {
      preview.clear();
      announcer.announce(t('result.announceError'), 'polite');
    }
    relabel();
  }

  // The core's services and its theme list, once it has arrived.
  function adopt(loaded) {
    bootstrapMd({ runtime: registry, core: loaded });
    theme = registry.resolve('mdHtmlTheme');
    registry.resolve('mdHtmlDocument');
    const themes = theme.THEMES;
    controls.theme.replaceChildren(...themes.map((name) => el('option', { value: name })));
    controls.theme.value = themes.includes(saved.theme) ? saved.theme : themes.includes('auto') ? 'auto' : themes[0];
    controls.theme.disabled = false;
    core = loaded;
    relabel();
  }

  // One load at a time; a failed one is forgotten so that the next change tries again.
  function whenCore() {
    coreLoad ??= loadCore().then(
      async (loaded) => {
        await nextTask();
        if (!core && !destroyed) adopt(loaded);
        return core;
      },
      (error) => { coreLoad = null; console.error('the core could not be loaded:', error); return null; });
    return coreLoad;
  }

  // One step after the batches before it.
  function enqueue(step, failure) {
    queue = queue.then(step).catch((error) => console.error(failure, error));
    return queue;
  }

  // Builds what is listed: the diagram test of new entries, the diagram engine when a
  // document needs it, then the page. While the core is on its way the list shows that it
  // waits and goes on taking files; the build follows in turn once the core is there.
  async function settle() {
    if (!core) {
      const arriving = whenCore();
      rebuild();
      if (!buildOnArrival) {
        buildOnArrival = true;
        arriving.then((loaded) => {
          buildOnArrival = false;
          if (destroyed) return;
          if (loaded) enqueue(settle, 'the page could not be built:');
          else rebuild();
        });
      }
      return;
    }
    for (const entry of entries) {
      entry.diagram ??= entry.source.includes('mermaid')
        && core.holdsDiagram([{ path: entry.name, source: entry.source }]);
    }
    if (!engine && holdsDiagram()) {
      await ensureEngine();
      if (destroyed || !section.isConnected) return;
    }
    rebuild();
    refreshRows();
  }

  // A change of the list, the options or the language: rebuilt at once, or once the core is
  // there (a failed load is tried again).
  function update() {
    if (core) rebuild();
    else enqueue(settle, 'the page could not be built:');
  }

  // One load at a time; a failed one is forgotten so that a later addition tries again.
  function ensureEngine() {
    engineLoad ??= Promise.resolve()
      .then(() => loadEngine(registry))
      .then((loaded) => { engine = loaded; return loaded; }, () => { engineLoad = null; return null; });
    return engineLoad;
  }

  // ---- texts ----------------------------------------------------------------------------

  const saverMode = () => {
    try {
      return saveFiles.support().fsa ? 'save' : 'download';
    } catch {
      return 'download';
    }
  };

  function refreshRows() {
    entries.forEach((entry, i) => {
      entry.sizeText.textContent = texts.tn('files.size', entry.size, { count: texts.number(entry.size) });
      nameButton(entry.remove, t('files.remove', { name: entry.name }));
      nameButton(entry.up, t('files.moveUp', { name: entry.name }));
      nameButton(entry.down, t('files.moveDown', { name: entry.name }));
      entry.up.disabled = i === 0;
      entry.down.disabled = i === entries.length - 1;
    });
  }

  function refreshCopy() {
    const key = copyState === 'copied' ? 'result.copied' : 'result.copy';
    copyButton.setAttribute('data-label', key);
    copyButton.textContent = t(key);
    feedback.textContent = copyState === 'copied' ? t('result.copiedNote')
      : copyState === 'refused' ? t('result.copyRefused') : '';
  }

  function refreshResult() {
    const ok = !!outcome && outcome.ok;
    const failed = !!outcome && !outcome.ok;
    saveButton.disabled = !ok;
    copyButton.disabled = !ok;
    const saveKey = saverMode() === 'save' ? 'result.save' : 'result.download';
    saveButton.setAttribute('data-label', saveKey);
    saveButton.textContent = t(saveKey);
    saveButton.title = t('result.keyHint', { label: t(saveKey), key: 'Ctrl+S' });
    refreshCopy();
    state.textContent = ok ? t('result.built') : !core && !outcome && entries.length > 0 ? t('result.preparing') : '';
    alert.hidden = !failed;
    if (failed) {
      alert.replaceChildren(
        el('p', { 'data-label': 'result.error' }, t('result.error')),
        el('small', {}, `${outcome.error.message} (${outcome.error.code})`),
        el('p', { className: 'pgw-note', 'data-label': 'result.errorNext' }, t('result.errorNext')));
    } else {
      alert.replaceChildren();
    }
    notes.hidden = !ok;
    previewNote.hidden = !ok;
    // Counted only for a page: the first number format costs a long task.
    if (!ok) return;
    const { warnings } = outcome;
    notesSummary.textContent = texts.tn('result.notes', warnings.length, { count: texts.number(warnings.length) });
    notesList.replaceChildren(...warnings.map((w) => el('li', {}, [w.code, w.document, w.detail].join(' · '))));
    notesEmpty.textContent = t('result.notesEmpty');
    notesEmpty.hidden = warnings.length > 0;
  }

  function refreshRefused() {
    refusedBox.hidden = refused.length === 0;
    refusedBox.replaceChildren(...refused.map(({ name, code }) => el('p', {},
      `${t('files.refused', { name, reason: t(REFUSAL_REASONS[code], { limit: texts.number(MAX_FILE_BYTES / 1024 / 1024) }) })} (${code})`)));
  }

  function relabel() {
    section.setAttribute('aria-label', t('converter.label'));
    bar.setAttribute('aria-label', t('converter.label'));
    openButton.title = t('result.keyHint', { label: t('converter.open'), key: 'Ctrl+O' });
    input.setAttribute('aria-label', t('converter.open'));
    pasteForm.setAttribute('aria-label', t('paste.title'));
    nameButton(helpButton, t('converter.help'));
    dropText.textContent = t('converter.drop');
    dropNote.textContent = t('converter.dropNote');
    empty.textContent = t('converter.empty');
    side.setAttribute('aria-label', t('files.label'));
    list.setAttribute('aria-label', t('files.label'));
    capability.textContent = t('files.capability');
    view.setAttribute('aria-label', t('converter.page'));
    for (const node of section.querySelectorAll('[data-label]')) node.textContent = t(node.getAttribute('data-label'));
    for (const option of controls.theme.options) option.textContent = t(`options.themes.${option.value}`);
    for (const option of controls.width.options) option.textContent = t(`options.widths.${option.value}`);
    previewBox.setAttribute('aria-label', t('result.preview'));
    previewNote.textContent = t('result.previewNote');
    refreshRefused();
    refreshRows();
    refreshResult();
  }

  // ---- the list -------------------------------------------------------------------------

  function makeEntry(name, source, size) {
    // Whether it holds a diagram is asked once, by `settle`, rather than at every rebuild: the
    // test sends the whole text to the core, and a text without the word cannot open a block.
    const entry = { id: nextId++, name, source, size, diagram: null };
    entry.sizeText = el('span', { className: 'pgw-note' });
    entry.up = iconButton('moveUp', 'up');
    entry.down = iconButton('moveDown', 'down');
    entry.remove = iconButton('remove', 'remove', 'pgw-file-remove');
    entry.row = el('li', {}, el('span', { className: 'pgw-file-name' }, name), entry.sizeText,
      el('span', { className: 'pgw-file-moves' }, entry.up, entry.down), entry.remove);
    entry.up.addEventListener('click', () => move(entry, -1));
    entry.down.addEventListener('click', () => move(entry, 1));
    entry.remove.addEventListener('click', () => remove(entry));
    return entry;
  }

  // A file that is not taken is named in the refusal notice and the batch goes on, so that
  // one bad file never costs the others.
  async function addBatch(files) {
    let added = 0;
    refused = [];
    for (const file of files) {
      if (destroyed) return;
      const name = String(file.name ?? '');
      const read = await readText(file);
      if (destroyed || !section.isConnected) return;
      if (read.refused) {
        refused.push({ name, code: read.refused });
        continue;
      }
      const entry = makeEntry(name, read.text, Number(file.size ?? 0));
      entries.push(entry);
      list.append(entry.row);
      added += 1;
    }
    refreshRefused();
    if (added > 0) await settle();
  }

  function add(files) {
    const batch = Array.from(files ?? []);
    return enqueue(() => addBatch(batch), 'files could not be added:');
  }

  function remove(entry) {
    const at = entries.indexOf(entry);
    if (at < 0) return;
    entries.splice(at, 1);
    entry.row.remove();
    announcer.announce(t('files.announceRemoved', { name: entry.name }), 'polite');
    update();
    (entries.length ? entries[0].remove : openButton).focus();
  }

  function move(entry, step) {
    const at = entries.indexOf(entry);
    const to = at + step;
    if (at < 0 || to < 0 || to >= entries.length) return;
    [entries[at], entries[to]] = [entries[to], entries[at]];
    list.replaceChildren(...entries.map((e) => e.row));
    update();
    refreshRows();
    (step < 0 ? entry.up : entry.down).focus();
  }

  // ---- paste form -----------------------------------------------------------------------

  function openPaste() {
    pasteForm.hidden = false;
    pasteToggle.setAttribute('aria-expanded', 'true');
    if (isBlank(pasteName.value)) pasteName.value = UNTITLED;
    pasteText.focus();
  }

  function closePaste() {
    pasteForm.hidden = true;
    pasteToggle.setAttribute('aria-expanded', 'false');
    pasteToggle.focus();
  }

  function addPasted() {
    const text = pasteText.value;
    if (isBlank(text)) return undefined;
    let name = pasteName.value.trim() || UNTITLED;
    if (!hasExtension(name)) name += '.md';
    pasteName.value = '';
    pasteText.value = '';
    closePaste();
    return add([new File([text], name, { type: 'text/markdown' })]);
  }

  pasteToggle.addEventListener('click', () => (pasteForm.hidden ? openPaste() : closePaste()));
  pasteCancel.addEventListener('click', closePaste);
  pasteAdd.addEventListener('click', addPasted);
  pasteForm.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      closePaste();
    } else if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      addPasted();
    }
  });

  // ---- saving and copying ---------------------------------------------------------------

  async function save() {
    if (!outcome || !outcome.ok) return;
    const { html, fileName } = outcome;
    try {
      let done;
      if (saverMode() === 'save') {
        const handle = await saveFiles.pickSave({ suggestedName: fileName, types: [HTML_TYPE] });
        if (!handle) {
          done = 'cancelled';
        } else {
          await saveFiles.write(handle, html);
          done = 'saved';
        }
      } else {
        downloads.text(html, fileName, 'text/html;charset=utf-8');
        done = 'downloaded';
      }
      if (done === 'saved') announcer.announce(t('result.saved', { name: fileName }), 'polite');
    } catch {
      announcer.announce(t('result.saveFailed', { name: fileName }), 'polite');
    }
  }

  function setCopyState(next) {
    clearTimeout(copyTimer);
    copyState = next;
    copyTimer = next ? setTimeout(() => setCopyState(''), next === 'copied' ? COPIED_MS : REFUSED_MS) : null;
    refreshCopy();
  }

  async function copy() {
    if (!outcome || !outcome.ok) return;
    try {
      await board.set(outcome.html);
      if (!destroyed) setCopyState('copied');
    } catch {
      if (!destroyed) setCopyState('refused');
    }
  }

  saveButton.addEventListener('click', save);
  copyButton.addEventListener('click', copy);
  helpButton.addEventListener('click', () => settings.onHelp?.());

  // ---- files in and keys ----------------------------------------------------------------

  const intake = registry.resolve('fileIntake').create({
    input, zone: drop, dropTarget: section, onFiles: (files) => { add(files); },
  });
  openButton.addEventListener('click', () => intake.pick());
  drop.addEventListener('click', () => intake.pick());

  const keys = registry.resolve('keybindings').create({ target: section });
  keys.bind('Ctrl+O', () => intake.pick());
  keys.bind('Ctrl+S', () => { save(); });
  if (typeof settings.onHelp === 'function') keys.bind('F1', () => settings.onHelp());
  keys.attach();

  await nextTask();
  host.append(section);
  rebuild();
  relabel();

  return {
    element: section,
    add,
    setLocale(lang) {
      texts.setLocale(lang);
      if (!langSet) controls.lang.value = texts.locale;
      update();
      relabel();
    },
    destroy() {
      destroyed = true;
      intake.dispose();
      keys.dispose();
      clearTimeout(copyTimer);
      copyTimer = null;
      entries = [];
      outcome = null;
      section.remove();
    },
  };
}

