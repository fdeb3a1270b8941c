// The converter in the real page shell, under the app's security policy: files in through the
// picker, a drop and the paste form; the list reordered and emptied from the keyboard; options
// that change the preview and are remembered; the page out through a download and the
// clipboard; diagrams drawn on demand. The hardened page refuses the driver's evaluation, so
// the page is read through locators and driven by an init script that runs before hardening.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, closeBrowser, convert, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const WEB = join(ROOT, 'web');

// Test hooks installed before the page's own scripts. By default no file pickers, so saving
// downloads; `#save-dialog…` hashes put a save-dialog stand-in in their place that writes into
// `#test-saved` (and cancels or fails on demand). Hidden text areas take JSON [[name, text], …]:
// `#test-drop` drops those files onto the converter as a drag from the desktop would, and
// `#test-launch` hands them over as the system's launch queue would (a null text is a file
// that cannot be read; `{ size: N }` stands for N bytes of text). A stored options record can be planted through `#options=JSON`.
const INIT = () => {
  const mode = location.hash.slice(1);
  if (mode.startsWith('options=')) {
    localStorage.setItem('zel-pagewright.options', decodeURIComponent(mode.slice('options='.length)));
  }
  if (mode.startsWith('save-dialog')) {
    window.showOpenFilePicker = () => Promise.reject(new DOMException('not offered', 'AbortError'));
    window.showSaveFilePicker = async (options) => {
      const record = document.getElementById('test-saved');
      record.dataset.asked = JSON.stringify(options);
      if (mode === 'save-dialog-cancel') throw new DOMException('cancelled', 'AbortError');
      let text = '';
      return {
        async createWritable() {
          if (mode === 'save-dialog-fail') throw new DOMException('no room', 'QuotaExceededError');
          return {
            async write(data) { text += data; },
            async close() { record.textContent = text; record.dataset.closed = 'true'; },
            async abort() {},
          };
        },
      };
    };
  } else {
    delete window.showSaveFilePicker;
    delete window.showOpenFilePicker;
  }
  if (mode === 'refuse-clipboard') {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  }
  const pending = [];
  let consumer = null;
  Object.defineProperty(window, 'launchQueue', {
    configurable: true,
    value: { setConsumer(fn) { consumer = fn; pending.splice(0).forEach((p) => fn(p)); } },
  });
  const launch = (params) => (consumer ? consumer(params) : pending.push(params));

  const fileOf = (name, text) => new File([typeof text === 'string' ? text : new Uint8Array(text.size).fill(0x61)], name);
  const hook = (id, onFiles) => {
    const box = document.createElement('textarea');
    box.id = id;
    // Out of the way but fillable (the driver will not type into a hidden element).
    Object.assign(box.style, { position: 'fixed', bottom: '0', right: '0', width: '4px', height: '4px', opacity: '0' });
    box.addEventListener('input', () => onFiles(JSON.parse(box.value)));
    document.body.append(box);
  };
  document.addEventListener('DOMContentLoaded', () => {
    const saved = document.createElement('pre');
    saved.id = 'test-saved';
    saved.hidden = true;
    document.body.append(saved);
    hook('test-drop', (files) => {
      const transfer = new DataTransfer();
      for (const [name, text] of files) transfer.items.add(fileOf(name, text));
      const target = document.querySelector('.pgw-view');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }
    });
    hook('test-launch', (files) => launch({
      files: files.map(([name, text]) => ({
        kind: 'file',
        name,
        getFile: () => (text === null ? Promise.reject(new DOMException('gone', 'NotFoundError')) : Promise.resolve(fileOf(name, text))),
      })),
    }));
  });
};

let server;
const contexts = [];
before(async () => {
  const extra = {};
  if (!existsSync(join(WEB, 'catalog.json'))) {
    extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };
  }
  // A plain page of the same site, where the driver may evaluate (to read the clipboard).
  extra['/plain.html'] = { body: '<!doctype html><title>plain</title>' };
  server = await serve(WEB, extra);
});
after(async () => {
  for (const c of contexts) await c.close().catch(() => {});
  await server?.close();
  await closeBrowser();
});

// A page with the converter shown. (The core comes with the first file: the theme list in the
// options is filled then.)
async function open({ locale = 'en-US', permissions = [], route = null, context: reuse = null, hash = '' } = {}) {
  let context = reuse;
  if (!context) {
    context = await (await browser()).newContext({ locale, acceptDownloads: true, viewport: { width: 1280, height: 900 } });
    contexts.push(context);
    context.setDefaultTimeout(15000);
    if (permissions.length) await context.grantPermissions(permissions, { origin: server.url });
    await context.addInitScript(INIT);
    // No service worker: every test sees the files as they are now.
    await context.route('**/sw.js', (r) => r.fulfill({ status: 404, body: '' }));
    if (route) await route(context);
  }
  const page = await context.newPage();
  const problems = [];
  const requests = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  await page.goto(`${server.url}/index.html${hash}`);
  await page.locator('#converter[data-sanity] section.pgw').waitFor();
  return { context, page, problems, requests };
}

const enc = (text) => Buffer.from(text, 'utf8');

async function pick(page, files) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('[data-action="open"]').click()]);
  await chooser.setFiles(files.map(([name, text]) => ({ name, mimeType: 'text/markdown', buffer: enc(text) })));
}

// The options' theme list comes with the core, which the first file brings.
async function withCore(page) {
  await pick(page, [['doc.md', '# Title\n']]);
  await page.locator('[data-option="theme"] option').first().waitFor({ state: 'attached' });
}

async function dropFiles(page, files) {
  await page.locator('#test-drop').fill(JSON.stringify(files));
}

async function launchFiles(page, files) {
  await page.locator('#test-launch').fill(JSON.stringify(files));
}

// Texts one by one: reading them all at once goes through the page's own evaluation.
async function texts(locator) {
  const out = [];
  for (let i = 0, n = await locator.count(); i < n; i++) out.push(await locator.nth(i).textContent());
  return out;
}
const names = (page) => texts(page.locator('.pgw-files .pgw-file-name'));
const built = (page) => page.locator('.pgw-state', { hasText: 'Built.' }).waitFor();

// Equal texts; else the first place they part, which a whole-page diff would bury.
function sameText(actual, expected) {
  if (actual === expected) return;
  let at = 0;
  while (actual[at] === expected[at]) at += 1;
  assert.fail(`the texts part at ${at}:\n  got      ${JSON.stringify(actual.slice(at - 80, at + 80))}\n  expected ${JSON.stringify(expected.slice(at - 80, at + 80))}`);
}

async function downloadPage(page, trigger) {
  const [download] = await Promise.all([page.waitForEvent('download'), trigger()]);
  return { name: download.suggestedFilename(), text: readFileSync(await download.path(), 'utf8') };
}

test('files from the picker become one page, downloaded byte for byte as the command line writes it', async () => {
  const files = [
    ['guide.md', '# Guide\n\nSee [the notes](notes.md#details).\n\n## Steps\n\n1. One\n2. Two\n'],
    ['notes.md', '---\ntitle: Notes\n---\n\n# Notes\n\n## Details\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nDéjà vu.\n'],
  ];
  const { page, problems } = await open();
  assert.equal(await page.locator('.pgw-empty').isVisible(), true);
  assert.equal(await page.locator('.pgw-side').isVisible(), false);
  await pick(page, files);
  await built(page);
  assert.deepEqual(await names(page), ['guide.md', 'notes.md']);
  assert.equal(await page.locator('.pgw-files li').nth(1).locator('.pgw-note').textContent(),
    `${Buffer.byteLength(files[1][1])} bytes`);
  assert.equal(await page.locator('.pgw-drop').isVisible(), false);
  // The preview shows the first document; the other waits behind the menu.
  await page.locator('.pgw-preview article#guide h1').waitFor();
  assert.equal(await page.locator('.pgw-preview article#notes').isVisible(), false);

  const saved = await downloadPage(page, () => page.locator('[data-action="save"]').click());
  assert.equal(saved.name, 'documents.html');
  sameText(saved.text, readFileSync(convert(Object.fromEntries(files)), 'utf8'));
  assert.deepEqual(problems, []);
});

// The core module's answer, held until `release()`, or refused while `refuse` is set.
function coreGate() {
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  const gate = { release, refuse: false, asked: 0 };
  gate.route = (context) => context.route((url) => url.pathname.endsWith('/wasm/pagewright-core.wasm'), async (r) => {
    gate.asked += 1;
    if (gate.refuse) return r.fulfill({ status: 503, body: '' });
    await held;
    return r.continue();
  });
  return gate;
}

test('with the core held back the converter is there and takes files; they are built once it arrives', async () => {
  const gate = coreGate();
  const { page, problems } = await open({ route: gate.route });
  assert.equal(await page.locator('.pgw-empty').isVisible(), true);
  await page.locator('[data-action="paste"]').click();
  await page.locator('.pgw-paste textarea').fill('# Pasted\n');
  await page.locator('[data-action="pasteAdd"]').click();
  await pick(page, [['guide.md', '# Guide\n\n## One\n\n## Two\n\nSee [the notes](notes.md).\n'], ['notes.md', '# Notes\n']]);
  await page.locator('.pgw-files li').nth(2).waitFor();
  assert.deepEqual(await names(page), ['untitled.md', 'guide.md', 'notes.md']);
  assert.equal(await page.locator('.pgw-state').textContent(), 'The page will be built as soon as the converter has loaded.');
  assert.equal(await page.locator('[data-action="save"]').isDisabled(), true);
  await page.locator('[data-option="toc"]').uncheck();
  assert.ok(gate.asked >= 1, 'the core was asked for at start');

  gate.release();
  await built(page);
  assert.equal(await page.locator('.pgw-preview aside.md-nav a[data-doc]').count(), 3);
  await page.locator('.pgw-preview aside.md-nav a[data-doc="guide"]').click();
  await page.locator('.pgw-preview article#guide a[href="#notes"]', { hasText: 'the notes' }).waitFor();
  assert.equal(await page.locator('.pgw-preview nav.md-toc').count(), 0, 'the option set meanwhile holds');
  assert.equal(await page.locator('[data-option="theme"]').inputValue(), 'auto');
  assert.deepEqual(problems, []);
});

test('a core that cannot be loaded is said in the alert, and the next change tries again', async () => {
  const gate = coreGate();
  gate.refuse = true;
  gate.release();
  const { page } = await open({ route: gate.route });
  await pick(page, [['a.md', '# A\n']]);
  await page.locator('.pgw-alert small', { hasText: 'core/unavailable' }).waitFor();
  assert.equal(await page.locator('[data-action="save"]').isDisabled(), true);
  gate.refuse = false;
  await page.locator('[data-option="title"]').fill('Again');
  await page.locator('[data-option="title"]').press('Tab');
  await built(page);
  assert.equal(await page.locator('.pgw-alert').isVisible(), false);
  await page.locator('.pgw-preview article#a h1').waitFor();
});

test('the saved file is named after the one document or the title of several', async () => {
  const { page } = await open();
  await pick(page, [['notes.md', '# N\n']]);
  await built(page);
  await page.locator('.pgw-file-remove').focus();
  assert.equal((await downloadPage(page, () => page.keyboard.press('Control+s'))).name, 'notes.html');
  await pick(page, [['more.md', '# M\n']]);
  await page.locator('.pgw-files li').nth(1).waitFor();
  for (const [title, expected] of [['', 'documents.html'], ['My Report!', 'My-Report.html'], ['Q3 / Q4 review', 'Q3-Q4-review.html']]) {
    await page.locator('[data-option="title"]').fill(title);
    await page.locator('[data-option="title"]').press('Tab');
    const saved = await downloadPage(page, () => page.locator('[data-action="save"]').click());
    assert.equal(saved.name, expected, title);
  }
});

test('dropped files join the list in drop order, one batch behind the other, whatever their type', async () => {
  const { page } = await open();
  await dropFiles(page, [['b.md', '# B\n'], ['a.md', '# A\n'], ['data.csv', 'x,y\n1,2\n']]);
  await dropFiles(page, [['c.markdown', '# C\n']]);
  await page.locator('.pgw-files li').nth(3).waitFor();
  assert.deepEqual(await names(page), ['b.md', 'a.md', 'data.csv', 'c.markdown']);
  await built(page);
  assert.equal(await page.locator('.pgw-preview aside.md-nav a[data-doc]').count(), 4);
});

test('the paste form adds text under a completed name, and refuses blank text', async () => {
  const { page } = await open();
  const toggle = page.locator('[data-action="paste"]');
  const name = page.locator('[data-option="pasteName"]');
  const text = page.locator('.pgw-paste textarea');
  await toggle.click();
  assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
  assert.equal(await name.inputValue(), 'untitled.md');
  assert.equal(await page.locator('.pgw-paste textarea:focus').count(), 1);

  await text.fill('  \n ');
  await page.locator('[data-action="pasteAdd"]').click();
  assert.equal(await page.locator('.pgw-paste').isVisible(), true, 'blank text leaves the form open');
  assert.equal(await page.locator('.pgw-files li').count(), 0);

  for (const [given, listed, add] of [
    ['readme', 'readme.md', () => page.locator('[data-action="pasteAdd"]').click()],
    ['a.txt', 'a.txt', () => text.press('Control+Enter')],
    ['', 'untitled.md', () => text.press('Control+Enter')],
  ]) {
    if (!(await page.locator('.pgw-paste').isVisible())) await toggle.click();
    await name.fill(given);
    await text.fill(`# ${listed}\n`);
    await add();
    assert.equal(await page.locator('.pgw-paste').isVisible(), false);
    assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
    await page.locator('.pgw-files .pgw-file-name', { hasText: listed }).waitFor();
  }
  assert.deepEqual(await names(page), ['readme.md', 'a.txt', 'untitled.md']);

  await toggle.click();
  await text.press('Escape');
  assert.equal(await page.locator('.pgw-paste').isVisible(), false);
  assert.equal(await page.locator('[data-action="paste"]:focus').count(), 1, 'focus returns to the toggle');
});

test('rows move and go from the keyboard, focus following them, down to the empty state', async () => {
  const { page } = await open();
  await pick(page, [['one.md', '# One\n'], ['two.md', '# Two\n'], ['three.md', '# Three\n']]);
  await page.locator('.pgw-files li').nth(2).waitFor();
  const row = (i) => page.locator('.pgw-files li').nth(i);
  assert.equal(await row(0).locator('[data-action="moveUp"]').isDisabled(), true);
  assert.equal(await row(2).locator('[data-action="moveDown"]').isDisabled(), true);
  assert.equal(await row(0).locator('[data-action="remove"]').getAttribute('aria-label'), 'Remove one.md');

  await row(0).locator('[data-action="moveDown"]').focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(await names(page), ['two.md', 'one.md', 'three.md']);
  assert.equal(await page.locator('[data-action="moveDown"][aria-label="Move one.md down"]:focus').count(), 1);
  await page.keyboard.press('Enter');
  assert.deepEqual(await names(page), ['two.md', 'three.md', 'one.md']);
  // At the end the focused button is disabled: nothing moves.
  await row(2).locator('[data-action="moveUp"]').focus();
  await page.keyboard.press('Space');
  assert.deepEqual(await names(page), ['two.md', 'one.md', 'three.md']);
  assert.equal(await page.locator('[data-action="moveUp"][aria-label="Move one.md up"]:focus').count(), 1);
  // The page follows the order: its menu lists the documents as the list does.
  assert.equal(await page.locator('.pgw-preview aside.md-nav a[data-doc]').first().getAttribute('data-doc'), 'two');

  await row(1).locator('[data-action="remove"]').focus();
  await page.keyboard.press('Enter');
  assert.deepEqual(await names(page), ['two.md', 'three.md']);
  assert.equal(await page.locator('[data-action="remove"][aria-label="Remove two.md"]:focus').count(), 1);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('.pgw-files li').count(), 0);
  assert.equal(await page.locator('[data-action="open"]:focus').count(), 1);
  assert.equal(await page.locator('.pgw-empty').isVisible(), true);
  assert.equal(await page.locator('.pgw-result').isVisible(), false);
  assert.equal(await page.locator('.pgw-preview article').count(), 0);
});

test('options rebuild the preview, a bad language code fails until it is fixed, and saved options come back', async () => {
  const { page, context } = await open();
  await pick(page, [['doc.md', '# Title\n\n## Part\n\nText.\n\n## Other\n\n### Sub\n\n## Last\n']]);
  await built(page);
  const preview = page.locator('.pgw-preview > div, .pgw-preview div.md-document').first();
  assert.match(await preview.getAttribute('class'), /md-theme-auto/);
  assert.equal(await page.locator('.pgw-preview nav.md-toc').count(), 1);

  await page.locator('[data-option="theme"]').selectOption('dark');
  await page.locator('.pgw-preview div.md-theme-dark').waitFor();
  await page.locator('[data-option="toc"]').uncheck();
  assert.equal(await page.locator('.pgw-preview nav.md-toc').count(), 0);
  await page.locator('[data-option="label"]').fill('Internal');
  await page.locator('[data-option="label"]').press('Tab');
  await page.locator('.pgw-preview', { hasText: 'Internal' }).waitFor();
  // Title, version and date show in the page (and are not remembered, below).
  for (const [name, value, shown] of [['title', 'Not kept', '.md-brand'], ['version', '2.1', '.md-doc-version'], ['date', '2026-12-01', '.md-doc-date']]) {
    await page.locator(`[data-option="${name}"]`).fill(value);
    await page.locator(`[data-option="${name}"]`).press('Tab');
    await page.locator(`.pgw-preview ${shown}`, { hasText: name === 'date' ? '2026' : value }).waitFor();
  }
  const body = page.locator('.pgw-preview div.md-body').first();
  const wide = (await body.boundingBox()).width;
  await page.locator('[data-option="width"]').selectOption('reading');
  assert.ok((await body.boundingBox()).width < wide, 'the reading width narrows the page');

  const lang = page.locator('[data-option="lang"]');
  await lang.fill('english');
  await lang.press('Tab');
  const alert = page.locator('.pgw-alert');
  await alert.waitFor();
  assert.match(await alert.textContent(), /The page could not be built\..*\(md\/document-bad-option\).*Check the options/s);
  assert.equal(await page.locator('[data-action="save"]').isDisabled(), true);
  assert.equal(await page.locator('[data-action="copy"]').isDisabled(), true);
  assert.equal(await page.locator('.pgw-preview article').count(), 0);
  await lang.fill('en');
  await lang.press('Tab');
  await built(page);
  assert.equal(await alert.isVisible(), false);

  // A cleared code follows the interface language; a typed one stays through a switch.
  await lang.fill('');
  await lang.press('Tab');
  assert.equal(await lang.inputValue(), 'en');
  await lang.fill('de');
  await lang.press('Tab');
  await page.locator('#app-lang').selectOption('fr');
  assert.equal(await lang.inputValue(), 'de');
  await page.locator('.pgw-state', { hasText: 'Construite.' }).waitFor();
  assert.equal(await page.locator('[data-action="copy"]').textContent(), 'Copier le HTML');

  const again = (await open({ context })).page;
  await withCore(again);
  assert.equal(await again.locator('[data-option="theme"]').inputValue(), 'dark');
  assert.equal(await again.locator('[data-option="toc"]').isChecked(), false);
  assert.equal(await again.locator('[data-option="lang"]').inputValue(), 'de');
  assert.equal(await again.locator('[data-option="label"]').inputValue(), 'Internal');
  assert.equal(await again.locator('[data-option="width"]').inputValue(), 'reading');
  for (const name of ['title', 'version', 'date']) {
    assert.equal(await again.locator(`[data-option="${name}"]`).inputValue(), '', name);
  }
});

test('the preview switches documents, follows in-page links and never loads pictures, naming them in the interface language', async () => {
  const { page, requests } = await open();
  await pick(page, [
    ['a.md', '# Alpha\n\n![Chart](chart.png) ![](https://example.invalid/x.png)\n\n[setup](b.md#setup)\n'],
    ['b.md', `# Beta\n\n${'Filler.\n\n'.repeat(60)}## Setup\n\nDone.\n`],
  ]);
  await built(page);
  const pictures = page.locator('.pgw-preview .pgw-picture');
  assert.equal(await pictures.nth(0).textContent(), 'Picture: Chart');
  assert.equal(await pictures.nth(1).textContent(), 'Picture: https://example.invalid/x.png');
  await page.locator('.pgw-preview aside.md-nav a[data-doc="b"]').click();
  assert.equal(await page.locator('.pgw-preview article#b').isVisible(), true);
  assert.equal(await page.locator('.pgw-preview article#a').isVisible(), false);
  assert.match(await page.locator('.pgw-preview a[data-doc="b"]').getAttribute('class'), /\bactive\b/);
  await page.locator('.pgw-preview aside.md-nav a[data-doc="a"]').click();
  await page.locator('.pgw-preview article#a a', { hasText: 'setup' }).click();
  assert.equal(await page.locator('.pgw-preview article#b').isVisible(), true);
  await page.locator('.pgw-preview #b--setup').waitFor();
  assert.equal(await page.locator('.pgw-preview #b--setup').isVisible(), true);
  assert.ok(!requests.some((r) => r.endsWith('.png') && r.includes('chart')), 'no picture fetched');
  assert.ok(page.url().endsWith('/index.html'), 'no link navigated');
  await page.locator('#app-lang').selectOption('fr');
  await page.locator('.pgw-preview .pgw-picture', { hasText: 'Image: Chart' }).waitFor();
});

test('copying puts the page on the clipboard with timed feedback; a refusal says so', async () => {
  const { page, context } = await open({ permissions: ['clipboard-read', 'clipboard-write'] });
  await pick(page, [['c.md', '# Copied\n']]);
  await built(page);
  const copy = page.locator('[data-action="copy"]');
  const feedback = page.locator('.pgw-feedback');
  await copy.click();
  await page.locator('[data-action="copy"]', { hasText: 'Copied' }).waitFor();
  assert.equal(await feedback.textContent(), 'The HTML is on your clipboard.');
  // Read back from a plain page of the same site, where the driver may evaluate.
  const reader = await context.newPage();
  await reader.goto(`${server.url}/plain.html`);
  const pasted = await reader.evaluate(() => navigator.clipboard.readText());
  await reader.close();
  assert.match(pasted, /^<!DOCTYPE html>[\s\S]*<h1[^>]*>Copied<\/h1>[\s\S]*<\/html>\n?$/);
  await page.locator('[data-action="copy"]', { hasText: 'Copy the HTML' }).waitFor({ timeout: 4000 });
  assert.equal(await feedback.textContent(), '');

  const refused = (await open({ hash: '#refuse-clipboard' })).page;
  await pick(refused, [['c.md', '# Copied\n']]);
  await built(refused);
  await refused.locator('[data-action="copy"]').click();
  await refused.locator('.pgw-feedback', { hasText: 'did not allow copying' }).waitFor();
  assert.equal(await refused.locator('[data-action="copy"]').textContent(), 'Copy the HTML');
});

test('a diagram is drawn in the preview, its engine loaded once; without the engine a note says so', async () => {
  const pie = (title) => `# ${title}\n\n\`\`\`mermaid\npie title ${title}\n"Dogs" : 3\n"Cats" : 2\n\`\`\`\n`;
  const { page, requests } = await open();
  await pick(page, [['plain.md', '# Plain\n\n    ```mermaid\n    pie\n']]);
  await built(page);
  assert.equal(requests.filter((r) => r.endsWith('pagewright-diagram.wasm')).length, 0, 'an indented fence loads nothing');
  for (const [name, title] of [['pets.md', 'Pets'], ['more.md', 'More']]) {
    await pick(page, [[name, pie(title)]]);
    const id = name.slice(0, -3);
    await page.locator(`.pgw-preview aside.md-nav a[data-doc="${id}"]`).click();
    await page.locator(`.pgw-preview article#${id} svg`).first().waitFor();
  }
  assert.equal(requests.filter((r) => r.endsWith('pagewright-diagram.wasm')).length, 1);
  assert.equal(await page.locator('.pgw-notes li', { hasText: 'diagram/' }).count(), 0);

  const route = (context) => context.route('**/src/chunk-dgfa0cvf.js', (r) => r.fulfill({ status: 404, body: '' }));
  const without = (await open({ route })).page;
  await pick(without, [['pets.md', pie('Pets')]]);
  await built(without);
  assert.equal(await without.locator('.pgw-notes li').first().textContent(),
    'diagram/unavailable ·  · the diagram code could not be loaded');
  assert.equal(await without.locator('.pgw-preview pre code.language-mermaid').count(), 1);
});

test('the save dialog gets the page with its diagrams drawn, as the command line writes it; a cancel is silent, a failure said', async () => {
  const files = [
    ['intro.md', '# Intro\n\nThe [flows](flows.md) page.\n'],
    ['flows.md', '# Flows\n\n```mermaid\nflowchart LR\n  A[Start] --> B{Ready?}\n  B -->|yes| C[Done]\n```\n\n'
      + '```mermaid\npie title Pets\n"Dogs" : 3\n"Cats" : 2\n```\n'],
  ];
  const { page, problems } = await open({ hash: '#save-dialog' });
  await pick(page, files);
  await built(page);
  await page.locator('.pgw-preview aside.md-nav a[data-doc="flows"]').click();
  assert.equal(await page.locator('.pgw-preview article#flows .zel-diagram-host > svg').count(), 2);
  const save = page.locator('[data-action="save"]');
  assert.equal(await save.textContent(), 'Save the HTML file');
  assert.equal(await save.getAttribute('title'), 'Save the HTML file (Ctrl+S)');
  await save.click();
  const record = page.locator('#test-saved[data-closed="true"]');
  await record.waitFor({ state: 'attached' });
  assert.deepEqual(JSON.parse(await record.getAttribute('data-asked')),
    { suggestedName: 'documents.html', types: [{ description: 'HTML', accept: { 'text/html': ['.html'] } }] });
  const text = await record.textContent();
  assert.equal(text.match(/<div class="zel-diagram-host"><svg/g)?.length, 2);
  sameText(text, readFileSync(convert(Object.fromEntries(files)), 'utf8'));
  await page.locator('[data-fw-a11y="polite"]', { hasText: 'documents.html saved.' }).waitFor({ state: 'attached' });
  assert.deepEqual(problems, []);

  for (const [hash, said] of [['#save-dialog-cancel', 'The page is built.'], ['#save-dialog-fail', 'notes.html could not be saved.']]) {
    const other = (await open({ hash })).page;
    await pick(other, [['notes.md', '# N\n']]);
    await built(other);
    await other.locator('[data-action="save"]').focus();
    await other.keyboard.press('Control+s');
    await other.locator('#test-saved[data-asked]').waitFor({ state: 'attached' });
    await other.waitForTimeout(200);
    assert.equal(await other.locator('[data-fw-a11y="polite"]').textContent(), said, hash);
    assert.equal(await other.locator('#test-saved').getAttribute('data-closed'), null);
  }
});

test('launched files join the open list in launch order; one that cannot be read is named and left out', async () => {
  const { page } = await open();
  await pick(page, [['first.md', '# First\n']]);
  await built(page);
  await launchFiles(page, [['second.md', '# Second\n'], ['gone.md', null], ['third.txt', 'Third\n']]);
  await page.locator('.pgw-files li').nth(2).waitFor();
  await page.locator('.pgw-preview aside.md-nav a[data-doc="third"]').waitFor({ state: 'attached' });
  assert.deepEqual(await names(page), ['first.md', 'second.md', 'third.txt']);
  assert.deepEqual(await texts(page.locator('.pgw-refused p')), ['gone.md was not added: it could not be read. (file/unreadable)']);
});

test('files that are not text or too large are named with the reason, the others of the batch added', async () => {
  const { page } = await open({ locale: 'fr-FR' });
  await dropFiles(page, [['photo.png', '\u0089PNG\r\n\u001a\n\u0000\u0000'], ['ok.md', '# Ok\n'],
    ['huge.md', { size: 10 * 1024 * 1024 + 1 }], ['limit.md', { size: 10 * 1024 * 1024 }]]);
  await page.locator('.pgw-files li').nth(1).waitFor();
  assert.deepEqual(await names(page), ['ok.md', 'limit.md']);
  assert.deepEqual(await texts(page.locator('.pgw-refused p')), [
    'photo.png n’a pas été ajouté\u202f: ce n’est pas un fichier texte. (file/not-text)',
    'huge.md n’a pas été ajouté\u202f: il dépasse 10\u00a0Mo. (file/too-large)']);
  await dropFiles(page, [['next.md', '# Next\n']]);
  await page.locator('.pgw-files li').nth(2).waitFor();
  assert.equal(await page.locator('.pgw-refused').isHidden(), true);
});

test('the drop zone and Ctrl+O open the picker; with the list emptied Ctrl+S saves nothing', async () => {
  const { page } = await open();
  const drop = page.locator('.pgw-drop');
  for (const [how, act] of [
    ['Enter on the drop zone', () => drop.press('Enter')],
    ['Space on the drop zone', () => drop.press('Space')],
    ['a click on the drop zone', () => drop.click()],
    ['Ctrl+O', () => drop.press('Control+o')],
  ]) {
    const [chooser] = await Promise.all([page.waitForEvent('filechooser', { timeout: 10000 }), act()]).catch(() => [null]);
    assert.ok(chooser, how);
    await chooser.setFiles([]);
  }
  await pick(page, [['gone.md', '# Gone\n']]);
  await built(page);
  await page.locator('[data-action="remove"]').click();
  assert.equal(await page.locator('[data-action="open"]:focus').count(), 1);
  const download = page.waitForEvent('download', { timeout: 1000 }).then(() => true, () => false);
  await page.keyboard.press('Control+s');
  assert.equal(await download, false);
});

test('a stored options record applies field by field, what is not valid staying at its default', async () => {
  const defaults = { theme: 'auto', width: 'wide', toc: true, label: '', lang: 'en' };
  for (const [stored, expected] of [
    ['{"theme":"neon","width":7,"toc":false,"label":"Draft"}', { ...defaults, toc: false, label: 'Draft' }],
    ['{"theme":"dark","width":"reading","lang":"de","langSet":"yes"}', { ...defaults, theme: 'dark', width: 'reading' }],
    ['{"lang":"  ","langSet":true,"label":5}', defaults],
    ['{broken', defaults],
    ['["dark"]', defaults],
  ]) {
    const { page, problems } = await open({ hash: `#options=${encodeURIComponent(stored)}` });
    await withCore(page);
    const control = (name) => page.locator(`[data-option="${name}"]`);
    assert.deepEqual({
      theme: await control('theme').inputValue(),
      width: await control('width').inputValue(),
      toc: await control('toc').isChecked(),
      label: await control('label').inputValue(),
      lang: await control('lang').inputValue(),
    }, expected, stored);
    assert.deepEqual(problems, [], stored);
  }
});
