// The Help and About dialogs and the interface language, on a made-up host page that carries
// the shell's dialog markup and wires the controllers the way the start-up sequence does.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const HOST = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Pagewright</title><link rel="icon" href="data:,"><link rel="stylesheet" href="/host.css"></head>
<body>
<header>
  <h1 data-i18n="app.title">Pagewright</h1>
  <p class="app-tagline" data-i18n="app.tagline"></p>
  <label><span data-i18n="app.language"></span>
    <select id="app-lang"><option value="en" lang="en">English</option><option value="fr" lang="fr">Français</option></select></label>
  <button id="app-about-open" aria-haspopup="dialog" aria-controls="app-about" data-i18n="about.open"></button>
  <button id="other">Other</button>
</header>
<main id="converter"></main>
<dialog id="app-about" class="app-about app-help" aria-labelledby="app-about-title">
  <div class="app-help-head">
    <h2 id="app-about-title" data-i18n="about.title"></h2>
    <p class="app-about-version">pagewright 0.1.0 <span class="app-beta" data-i18n="app.beta"></span> <span id="app-about-build"></span></p>
    <button id="app-about-x" class="app-help-close">×</button>
  </div>
  <div id="app-about-body" class="app-help-body">
    <p data-i18n="about.beta"></p>
    <div class="app-about-update">
      <button id="app-about-check" class="app-button" data-i18n="about.check"></button>
      <p id="app-about-status" class="app-about-status" role="status"></p>
    </div>
    <p id="app-offline" class="app-offline" hidden data-i18n="pwa.offline"></p>
    <p class="app-about-promo"><span data-i18n="about.promo"></span>
      <a href="https://tovimar.com/" target="_blank" rel="noopener noreferrer" data-i18n="about.promoLink"></a></p>
    <p class="app-about-licence" data-i18n="about.licence"></p>
    <ul id="app-about-files" class="app-about-files">
      <li><a id="licence" href="/LICENSE.txt" data-i18n="about.licenceText"></a></li>
      <li><a id="notice" href="/NOTICE.txt" data-i18n="about.notice"></a></li>
    </ul>
  </div>
  <div class="app-about-close"><button id="app-about-close" class="app-button" data-i18n="about.close"></button></div>
</dialog>
<dialog id="app-about-reader" class="app-about-reader app-help" aria-labelledby="app-about-reader-title">
  <h2 id="app-about-reader-title" data-i18n="about.reader.title"></h2>
  <pre id="app-about-reader-text" class="app-help-body app-about-reader-text" tabindex="0"></pre>
  <button id="app-about-reader-close" data-i18n="about.reader.close"></button>
</dialog>
<dialog id="app-help" class="app-help" aria-labelledby="app-help-title">
  <div class="app-help-head">
    <h2 id="app-help-title" data-i18n="help.title"></h2>
    <button id="app-help-close" class="app-help-close">×</button>
  </div>
  <div id="app-help-body" class="app-help-body"></div>
</dialog>
<script type="module" src="/host.js"></script>
</body></html>`;

const HOST_JS = `
import { i18n, loadCatalogs, startLocale, fillPage, bindLanguageSelect } from '/src/i18n.js';
import { createHelp, createAbout } from '/src/dialogs.js';
const memory = new Map();
const store = { get: (k) => memory.get(k), set: (k, v) => memory.set(k, v) };
const catalogs = await loadCatalogs();
const tr = i18n.factory().create({ locale: startLocale({ store }), fallback: 'en', catalogs });
const t = (key, values) => tr.t(key, values);
const locale = () => tr.locale;
const help = createHelp(document, t, locale);
const calls = { ready: 0, checks: 0, versions: 0 };
const offline = Promise.resolve({
  version: async () => { calls.versions += 1; return 'dev'; },
  checkForUpdates: async () => { calls.checks += 1; return 'ready'; },
});
const about = createAbout(document, t, locale, offline, () => { calls.ready += 1; });
fillPage(document, tr);
bindLanguageSelect(document.getElementById('app-lang'), {
  translator: tr, store,
  onSwitch() { fillPage(document, tr); help.label(); about.label(); },
});
addEventListener('keydown', (e) => {
  if (e.key === 'F1') { e.preventDefault(); help.open(); }
});
window.host = { tr, help, about, calls, memory };
`;

const ICON = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32"><rect width="32" height="32"/></svg>';

let server;
before(async () => {
  const extra = {
    '/host.html': { body: HOST },
    '/host.js': { body: HOST_JS },
    // As the shell lays them out: the body of a dialog scrolls on its own.
    '/host.css': { body: '.app-help-body { overflow: auto; max-height: 60vh; }' },
    // The catalog is published at the site root from its one file.
    '/catalog.json': { body: readFileSync(join(ROOT, 'app/catalog.json')) },
    '/LICENSE.txt': { body: 'MIT License\n\nPermission is hereby granted…' },
  };
  if (!existsSync(join(ROOT, 'web/icons/icon.svg'))) extra['/icons/icon.svg'] = { body: ICON };
  server = await serve(join(ROOT, 'web'), extra);
});
after(async () => {
  await server?.close();
  await closeBrowser();
});

// A page whose policy violations, console errors and help page requests are recorded.
async function open(path = '/host.html', { locale = 'en-GB' } = {}) {
  const context = await (await browser()).newContext({ locale });
  context.setDefaultTimeout(5000);
  await context.addInitScript(() => {
    window.violations = [];
    addEventListener('securitypolicyviolation', (e) => window.violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  const page = await context.newPage();
  const errors = [];
  const helpLoads = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => { if (r.url().includes('/help/')) helpLoads.push(new URL(r.url()).pathname); });
  await page.goto(server.url + path);
  if (path === '/host.html') await page.waitForFunction(() => window.host);
  return { page, errors, helpLoads, close: () => context.close() };
}

const text = (page, selector) => page.locator(selector).textContent();
const focusedId = (page) => page.evaluate(() => document.activeElement?.id ?? null);
const selectLanguage = (page, lang) => page.selectOption('#app-lang', lang);

test('the help pages stand on their own under the page policy', async () => {
  for (const [path, lang, other] of [['/help/en.html', 'en', 'fr.html'], ['/help/fr.html', 'fr', 'en.html']]) {
    const { page, errors, close } = await open(path);
    try {
      const got = await page.evaluate(() => ({
        lang: document.documentElement.lang,
        other: document.querySelector('header a[hreflang]').getAttribute('href'),
        styled: getComputedStyle(document.querySelector('main')).maxWidth,
        sections: document.querySelectorAll('main h2[id]').length,
        keys: document.querySelectorAll('main table tbody tr').length,
        violations: window.violations,
      }));
      assert.deepEqual(got, { lang, other, styled: '704px', sections: 6, keys: 7, violations: [] }, path);
      assert.deepEqual(errors, [], path);
    } finally {
      await close();
    }
  }
});

test('F1 opens Help with the page of the interface language, loaded once, ids kept apart', async () => {
  const { page, errors, helpLoads, close } = await open();
  try {
    await page.focus('#other');
    await page.keyboard.press('F1');
    await page.waitForSelector('#app-help-keys');
    const got = await page.evaluate(() => ({
      open: document.getElementById('app-help').open,
      title: document.getElementById('app-help-title').textContent,
      closeName: document.getElementById('app-help-close').getAttribute('aria-label'),
      contents: document.querySelector('#app-help-body nav').getAttribute('aria-label'),
      keysLink: document.querySelector('#app-help-body nav a[href="#app-help-keys"]')?.textContent,
      outsideIds: [...document.querySelectorAll('#app-help-body [id]')].filter((e) => !e.id.startsWith('app-help-')).length,
      notes: document.querySelectorAll('#app-help-body .app-help-note').length,
      headerCopied: document.querySelector('#app-help-body').textContent.includes('Français'),
    }));
    assert.deepEqual(got, {
      open: true, title: 'Pagewright — Help', closeName: 'Close (Escape)', contents: 'Contents',
      keysLink: 'Keyboard', outsideIds: 0, notes: 2, headerCopied: false,
    });
    // A contents link scrolls its section into view inside the body.
    await page.click('#app-help-body nav a[href="#app-help-offline"]');
    await page.waitForFunction(() => {
      const body = document.getElementById('app-help-body');
      const box = body.getBoundingClientRect();
      const h = document.getElementById('app-help-offline').getBoundingClientRect();
      return body.scrollTop > 0 && h.top >= box.top - 1 && h.bottom <= box.bottom + 1;
    });
    assert.equal(new URL(page.url()).hash, '');
    // Escape closes it and focus returns where it was; the second opening loads nothing.
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.getElementById('app-help').open), false);
    assert.equal(await focusedId(page), 'other');
    await page.evaluate(() => window.host.help.open('keys'));
    await page.click('#app-help-close');
    assert.deepEqual(helpLoads, ['/help/en.html']);
    assert.deepEqual(errors, []);
    assert.deepEqual(await page.evaluate(() => window.violations), []);
  } finally {
    await close();
  }
});

test('the help is rebuilt from its main element by the allowlist', async () => {
  const { page, close } = await open();
  try {
    await page.route('**/help/en.html', (route) => route.fulfill({
      contentType: 'text/html',
      body: `<header><a href="fr.html">Français</a></header><main>
        <h2 id="keys" class="x" style="color:red" onclick="alert(1)">Keys</h2><!-- gone -->
        <p class="note big">See <a href="#keys">keys</a>, <a href="other.html">another page</a>
        and <a href="javascript:alert(1)">this</a>.</p>
        <section><div><p>Inner <img src="x.png" alt="pic"><u>text</u></p></div></section>
        <script>window.ran = 1</script><style>p { color: red }</style>
        <svg><title>drawn</title><script>window.ran = 2</script></svg>
        <form><input value="v"><button>Go</button></form>
      </main><footer>not copied</footer>`,
    }));
    await page.evaluate(() => window.host.help.open());
    await page.waitForSelector('#app-help-keys');
    const html = await page.evaluate(() => document.getElementById('app-help-body').innerHTML.replace(/\s+/g, ' ').trim());
    assert.equal(html, '<h2 id="app-help-keys">Keys</h2> '
      + '<p class="app-help-note">See <a href="#app-help-keys">keys</a>, <a>another page</a> and <a>this</a>.</p> '
      + '<p>Inner text</p> drawn Go');
    assert.equal(await page.evaluate(() => window.ran), undefined);
  } finally {
    await close();
  }
});

test('switching the language relabels the page and reloads an open Help, the last switch winning', async () => {
  const { page, helpLoads, close } = await open();
  try {
    await page.keyboard.press('F1');
    await page.waitForSelector('#app-help-keys');
    // The French page answers late; a switch back to English meanwhile must win.
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/help/fr.html', async (route) => { await held; await route.continue(); });
    await page.evaluate(() => {
      const select = document.getElementById('app-lang');
      for (const lang of ['fr', 'en']) {
        select.value = lang;
        select.dispatchEvent(new Event('change'));
      }
    });
    release();
    await page.waitForTimeout(300);
    assert.equal(await page.locator('#app-help-keys').count(), 1);
    assert.equal(await page.locator('#app-help-clavier').count(), 0);
    await page.unroute('**/help/fr.html');

    await selectLanguage(page, 'fr');
    await page.waitForSelector('#app-help-clavier');
    const got = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      title: document.title,
      helpTitle: document.getElementById('app-help-title').textContent,
      closeName: document.getElementById('app-help-close').title,
      about: document.getElementById('app-about-open').textContent,
      tagline: document.querySelector('.app-tagline').textContent,
      english: document.getElementById('app-help-keys'),
      stored: window.host.memory.get('zel-pagewright.locale'),
    }));
    assert.deepEqual(got, {
      lang: 'fr', title: 'Pagewright', helpTitle: 'Pagewright — Aide', closeName: 'Fermer (Échap)',
      about: 'À propos', tagline: 'Transformez votre Markdown en une page web, sur votre appareil.',
      english: null, stored: 'fr',
    });
    // English came from its cache when switching back; French was asked twice (late, then again).
    assert.deepEqual(helpLoads.filter((p) => p.endsWith('en.html')), ['/help/en.html']);
  } finally {
    await close();
  }
});

test('a help page that cannot be loaded says so, and the next opening tries again', async () => {
  const { page, close } = await open();
  try {
    await page.route('**/help/en.html', (route) => route.fulfill({ status: 503, body: 'down' }));
    await page.keyboard.press('F1');
    await page.waitForSelector('#app-help-body .app-help-note');
    assert.equal(await text(page, '#app-help-body'),
      'The help could not be loaded. Reconnect once, then it stays available offline.');
    await page.keyboard.press('Escape');
    await page.unroute('**/help/en.html');
    await page.keyboard.press('F1');
    await page.waitForSelector('#app-help-keys');
  } finally {
    await close();
  }
});

test('About: focus comes back, the build version and the update check show, the legal links follow the language', async () => {
  const { page, close } = await open();
  try {
    // Opened with nothing focused: Escape leaves focus on the About button.
    await page.evaluate(() => { document.activeElement?.blur(); return window.host.about.open(); });
    assert.equal(await text(page, '#app-about-build'), '(development version)');
    assert.equal(await page.getAttribute('#app-about-x', 'aria-label'), 'Close (Escape)');
    await page.keyboard.press('Escape');
    assert.equal(await focusedId(page), 'app-about-open');

    await page.focus('#other');
    await page.evaluate(() => window.host.about.open());
    await page.click('#app-about-close');
    assert.equal(await focusedId(page), 'other');

    await page.click('#app-about-open');
    await page.click('#app-about-check');
    await page.waitForFunction(() => window.host.calls.ready === 1);
    assert.equal(await text(page, '#app-about-status'), 'A new version is ready.');
    assert.equal(await page.isDisabled('#app-about-check'), false);

    const legal = () => page.evaluate(() => [...document.querySelectorAll('#app-about-files a[target]')]
      .map((a) => [a.textContent, a.href, a.rel]));
    assert.deepEqual(await legal(), [
      ['Legal notice', 'https://tovimar.com/legal', 'noopener noreferrer'],
      ['Privacy', 'https://tovimar.com/privacy', 'noopener noreferrer'],
    ]);
    await page.keyboard.press('Escape');
    await selectLanguage(page, 'fr');
    assert.deepEqual(await legal(), [
      ['Mentions légales', 'https://tovimar.com/fr/legal', 'noopener noreferrer'],
      ['Confidentialité', 'https://tovimar.com/fr/privacy', 'noopener noreferrer'],
    ]);
    assert.equal(await text(page, '#app-about-build'), '(version de développement)');
    assert.equal(await text(page, '#app-about-status'), 'Une nouvelle version est prête.');
    // The version is asked for once only.
    await page.evaluate(() => window.host.about.open());
    assert.deepEqual(await page.evaluate(() => window.host.calls), { ready: 1, checks: 1, versions: 1 });
  } finally {
    await close();
  }
});

test('licence files open in the reader; a missing one, a modified click or a legal link go to the platform', async () => {
  const { page, close } = await open();
  try {
    // Records, after the dialogs' own handlers, whether each click in the list was taken, and
    // keeps the page where it is.
    await page.evaluate(() => {
      window.clicks = [];
      addEventListener('click', (e) => {
        const a = e.target.closest?.('#app-about-files a');
        if (!a) return;
        window.clicks.push([a.id || a.textContent, e.defaultPrevented]);
        e.preventDefault();
      });
    });
    await page.click('#app-about-open');
    await page.click('#licence');
    await page.waitForFunction(() => document.getElementById('app-about-reader').open);
    assert.match(await text(page, '#app-about-reader-text'), /^MIT License\n/);
    await page.click('#app-about-reader-close');
    assert.equal(await focusedId(page), 'licence');

    await page.click('#notice');
    await page.waitForFunction(() => window.clicks.length === 3);
    await page.click('#licence', { modifiers: ['Control'] });
    await page.click('#app-about-files a[target] >> nth=0');
    assert.deepEqual(await page.evaluate(() => window.clicks), [
      ['licence', true], ['notice', true], ['notice', false], ['licence', false], ['Legal notice', false],
    ]);
    assert.equal(await page.evaluate(() => document.getElementById('app-about-reader').open), false);
  } finally {
    await close();
  }
});

test('a French browser starts in French, and the switch back relabels', async () => {
  const { page, close } = await open('/host.html', { locale: 'fr-CA' });
  try {
    const got = await page.evaluate(() => ({
      lang: document.documentElement.lang,
      select: document.getElementById('app-lang').value,
      heading: document.querySelector('h1').textContent,
      language: document.querySelector('label span').textContent,
    }));
    assert.deepEqual(got, { lang: 'fr', select: 'fr', heading: 'Pagewright', language: 'Langue' });
    await selectLanguage(page, 'en');
    assert.equal(await page.evaluate(() => document.querySelector('label span').textContent), 'Language');
  } finally {
    await close();
  }
});
