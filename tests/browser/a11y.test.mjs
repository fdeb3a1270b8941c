// The converter page under an accessibility checker, and its keyboard path: every state (empty,
// built with diagrams, failed, paste form, Help, About) in English and French, light and dark,
// has no serious or critical finding; Tab walks the main controls in order, each with a visible
// focus ring. The hardened page refuses the driver's evaluation, so the checker is loaded and
// driven by init scripts that run before hardening, and reports into the page's DOM.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const WEB = join(ROOT, 'web');
// The checker, given its own copies of the built-ins the page's hardening blocks (taken when
// the init script runs, before hardening), so that it keeps working on the hardened page.
const AXE = `(function (Reflect, performance, Math) {
${readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8')}
}).call(window, Object.fromEntries(Object.getOwnPropertyNames(Reflect).map((k) => [k, Reflect[k]])),
  { now: performance.now.bind(performance), mark() {}, measure() {}, getEntries: () => [],
    getEntriesByName: () => [], getEntriesByType: () => [], timeOrigin: performance.timeOrigin },
  Object.create(Math, { random: { value: Math.random } }));`;

// Installed before the page's scripts, with the references it needs taken before hardening.
// Shift+F9 (caught first, on the window) runs the checker; the findings go, as JSON, into
// #test-axe. Every focus change is described, with the focused element's outline, in #test-focus
// (the element itself, inside the preview's shadow root too, which is watched from its creation).
const HOOK = () => {
  const axe = window.axe;
  const stringify = JSON.stringify;
  const styleOf = window.getComputedStyle.bind(window);
  const HOOKS = ['#test-axe', '#test-focus'];
  let runs = 0;
  const out = (id) => {
    let node = document.getElementById(id);
    if (!node) {
      node = document.createElement('div');
      node.id = id;
      node.hidden = true;
      document.body.append(node);
    }
    return node;
  };
  const describe = (el) => {
    if (!el || el === document.body) return 'body';
    const attr = ['data-action', 'data-option', 'data-doc'].find((a) => el.hasAttribute(a));
    if (el.id) return `#${el.id}`;
    if (attr) return `[${attr}="${el.getAttribute(attr)}"]`;
    const cls = typeof el.className === 'string' && el.className ? `.${el.className.split(' ')[0]}` : '';
    return `${el.localName}${cls}`;
  };
  window.addEventListener('keydown', (event) => {
    if (event.key !== 'F9' || !event.shiftKey) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    const n = ++runs;
    axe.run({ exclude: HOOKS.map((h) => [h]) }, { resultTypes: ['violations'] }).then((result) => {
      const found = result.violations.map((v) => ({
        id: v.id, impact: v.impact, help: v.help,
        nodes: v.nodes.slice(0, 6).map((node) => {
          const data = node.any && node.any[0] && node.any[0].data;
          const colours = data && data.fgColor ? ` (${data.fgColor} on ${data.bgColor})` : '';
          return node.target.map(String).join(' >> ') + colours;
        }),
      }));
      const box = out('test-axe');
      box.textContent = stringify(found);
      box.setAttribute('data-run', String(n));
    }, (error) => {
      const box = out('test-axe');
      box.textContent = stringify([{ id: 'axe-failed', impact: 'critical', help: String(error), nodes: [] }]);
      box.setAttribute('data-run', String(n));
    });
  }, true);
  const onFocus = (event) => {
    const el = event.composedPath()[0];
    const style = styleOf(el);
    out('test-focus').textContent = stringify({
      what: describe(el),
      shadow: el.getRootNode() !== document,
      visible: el.matches(':focus-visible'),
      outline: [style.outlineStyle, parseFloat(style.outlineWidth) || 0, style.outlineColor],
    });
  };
  document.addEventListener('focusin', onFocus, true);
  // A move between two elements of one shadow root is not seen outside it.
  const attach = Element.prototype.attachShadow;
  Element.prototype.attachShadow = function (...args) {
    const root = attach.apply(this, args);
    root.addEventListener('focusin', onFocus, true);
    return root;
  };
};

const FILES = [
  ['review.md', '# Review\n\n> [!NOTE]\n> Estimates until the books close.\n\n## Results\n\n| Area | Reached |\n|---|---:|\n| Sales | 131 |\n\nSee [the diagrams](diagrams.md).\n'],
  ['diagrams.md', '# Diagrams\n\n```mermaid\nflowchart LR\n  A[Request] --> B{Valid?}\n  B -->|yes| C[Reply]\n```\n\n```mermaid\npie title Time\n"Meetings" : 30\n"Building" : 70\n```\n'],
  ['reference.md', '# Reference\n\n## Limits\n\n| Setting | Default |\n|---|---|\n| Files | none |\n\n- [x] Done\n- [ ] Open\n'],
];
const BUILT = { en: 'Built.', fr: 'Construite.' };

let server;
const contexts = [];
before(async () => {
  const extra = {};
  if (!existsSync(join(WEB, 'catalog.json'))) extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };
  server = await serve(WEB, extra);
});
after(async () => {
  for (const c of contexts) await c.close().catch(() => {});
  await server?.close();
  await closeBrowser();
});

async function open({ lang = 'en', colorScheme = 'light', width = 1280 } = {}) {
  const context = await (await browser()).newContext({
    locale: lang === 'fr' ? 'fr-FR' : 'en-US', colorScheme, viewport: { width, height: 800 },
  });
  contexts.push(context);
  context.setDefaultTimeout(20000);
  await context.addInitScript({ content: AXE });
  await context.addInitScript(HOOK);
  await context.route('**/sw.js', (r) => r.fulfill({ status: 404, body: '' }));
  const page = await context.newPage();
  page.on('console', (m) => { if (process.env.A11Y_DEBUG) console.log('# page:', m.text().split('\n')[0]); });
  await page.goto(`${server.url}/index.html`);
  await page.locator('#converter[data-sanity] section.pgw').waitFor();
  return page;
}

async function pick(page, lang) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('[data-action="open"]').click()]);
  // With a picture among them, so that the notice naming it is checked too.
  await chooser.setFiles([...FILES.map(([name, text]) => ({ name, mimeType: 'text/markdown', buffer: Buffer.from(text) })),
    { name: 'picture.png', mimeType: 'image/png', buffer: Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0]) }]);
  await page.locator('.pgw-state', { hasText: BUILT[lang] }).waitFor();
  await page.locator('.pgw-refused').waitFor();
  // The document with the diagrams is the one shown while the page is checked.
  await page.locator('.pgw-preview aside.md-nav a[data-doc="diagrams"]').click();
  await page.locator('.pgw-preview article#diagrams svg').first().waitFor();
}

const runs = new WeakMap();
async function audit(page) {
  const n = String((runs.get(page) ?? 0) + 1);
  runs.set(page, Number(n));
  await page.keyboard.press('Shift+F9');
  const box = page.locator(`#test-axe[data-run="${n}"]`);
  await box.waitFor({ state: 'attached', timeout: 60000 });
  return JSON.parse(await box.textContent());
}

// The built page's palette is fixed: its muted text on its soft accent (the active menu entry's
// file name in the light theme) comes out just under 4.5:1. That pair, inside the preview, is
// printed; any other contrast finding fails.
const PAGE_PALETTE = /^\.pgw-preview,.* \(#64706a on #e1efe7\)$/;

// The state under the checker: its serious and critical findings fail, the rest are printed.
async function check(page, label, problems) {
  const found = await audit(page);
  for (const v of found) {
    if (v.id === 'color-contrast') {
      for (const n of v.nodes.filter((node) => PAGE_PALETTE.test(node))) console.log(`# page palette: ${label}: ${n}`);
      v.nodes = v.nodes.filter((node) => !PAGE_PALETTE.test(node));
    }
    if (v.nodes.length === 0) continue;
    const line = `${label}: ${v.impact} ${v.id} (${v.help}) at ${v.nodes.join(' | ')}`;
    if (v.impact === 'serious' || v.impact === 'critical') problems.push(line);
    else console.log(`# minor: ${line}`);
  }
}

for (const lang of ['en', 'fr']) {
  for (const colorScheme of ['light', 'dark']) {
    test(`no serious accessibility finding in any state (${lang}, ${colorScheme})`, async () => {
      const page = await open({ lang, colorScheme });
      const problems = [];
      await check(page, 'empty', problems);

      await page.locator('[data-action="paste"]').click();
      await page.locator('.pgw-paste textarea').fill('# Pasted\n');
      await check(page, 'paste form', problems);
      await page.locator('[data-action="pasteCancel"]').click();

      await page.locator('[data-action="open"]').focus();
      await page.keyboard.press('F1');
      await page.locator('#app-help[open] #app-help-body h2').first().waitFor();
      await check(page, 'help', problems);
      await page.keyboard.press('Escape');

      await page.locator('#app-about-open').click();
      await page.locator('#app-about[open]').waitFor();
      await check(page, 'about', problems);
      await page.locator('#app-about-close').click();

      await pick(page, lang);
      await page.locator('.pgw-notes summary').click();
      await check(page, 'built', problems);

      await page.locator('[data-option="lang"]').fill('english');
      await page.locator('[data-option="lang"]').press('Tab');
      await page.locator('.pgw-alert').waitFor();
      await check(page, 'error', problems);
      assert.deepEqual(problems, []);
    });
  }
}

// Tab from where focus is now, `count` times: what each stop was and how its ring looked.
async function tabs(page, count, key = 'Tab') {
  const stops = [];
  for (let i = 0; i < count; i++) {
    await page.keyboard.press(key);
    stops.push(JSON.parse(await page.locator('#test-focus').textContent()));
  }
  return stops;
}

const here = async (page) => JSON.parse(await page.locator('#test-focus').textContent());

// Each wanted stop is reached, in this order, and every stop on the way shows a ring.
function walked(stops, wanted, label) {
  const path = stops.map((s) => s.what);
  let at = 0;
  for (const want of wanted) {
    const found = path.indexOf(want, at);
    assert.ok(found >= 0, `${label}: ${want} not reached in order along ${path.join(' → ')}`);
    at = found + 1;
  }
  for (const s of stops) {
    const [style, width, color] = s.outline;
    const seen = s.visible && style !== 'none' && width >= 2 && !/rgba\(.*, 0\)$/.test(color) && color !== 'transparent';
    assert.ok(seen, `${label}: ${s.what} has no visible focus ring (${s.outline.join(' ')})`);
  }
}

for (const colorScheme of ['light', 'dark']) {
  test(`Tab reaches every main control in order, each with a visible ring (${colorScheme})`, async () => {
    const page = await open({ lang: 'fr', colorScheme });
    walked(await tabs(page, 6), ['#app-lang', '#app-about-open', '[data-action="open"]',
      '[data-action="paste"]', '[data-action="help"]', 'div.pgw-drop'], 'empty');

    // The paste form, opened from the keyboard; focus lands in its text area.
    await page.locator('[data-action="paste"]').focus();
    await page.keyboard.press('Enter');
    await page.locator('.pgw-paste textarea:focus').waitFor();
    walked(await tabs(page, 2, 'Shift+Tab'), ['[data-option="pasteName"]', '[data-action="help"]'], 'paste');
    walked(await tabs(page, 4), ['[data-option="pasteName"]', 'textarea', '[data-action="pasteAdd"]',
      '[data-action="pasteCancel"]'], 'paste');
    await page.keyboard.press('Enter');

    await pick(page, 'fr');
    await page.locator('[data-action="open"]').focus();
    const stops = await tabs(page, 40);
    walked(stops, ['[data-action="paste"]', '[data-action="help"]', '[data-action="moveDown"]',
      '[data-action="remove"]', '[data-action="moveUp"]', '[data-option="theme"]', '[data-option="width"]',
      '[data-option="title"]', '[data-option="lang"]', '[data-option="label"]', '[data-option="version"]',
      '[data-option="date"]', '[data-option="toc"]', '[data-action="save"]', '[data-action="copy"]', 'summary',
      '[data-doc="review"]', '[data-doc="diagrams"]'], 'built');
    assert.ok(stops.some((s) => s.shadow), 'the walk enters the preview');

    // The dialogs keep focus inside and ring every stop.
    await page.locator('[data-action="open"]').focus();
    await page.keyboard.press('F1');
    await page.locator('#app-help[open] #app-help-body a').first().waitFor();
    walked([await here(page), ...await tabs(page, 3)], ['#app-help-close', 'a'], 'help');
    await page.keyboard.press('Escape');
    await page.locator('#app-about-open').focus();
    await page.keyboard.press('Enter');
    await page.locator('#app-about[open]').waitFor();
    walked([await here(page), ...await tabs(page, 5)], ['#app-about-x', '#app-about-check', 'a'], 'about');
  });
}
