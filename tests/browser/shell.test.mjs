// The page shell served as the web app: start-up under the real security policy, its icons and
// manifest, the update bar and offline use through the service worker.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawn } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const WEB = join(ROOT, 'web');
const HEADERS = JSON.parse(readFileSync(join(WEB, 'security-headers.json'), 'utf8'));
const INDEX = readFileSync(join(WEB, 'index.html'), 'utf8');
const SW = readFileSync(join(WEB, 'sw.js'), 'utf8');

// What the site needs that other parts of the tree provide: the licence texts and the catalog
// published at the root.
function siteExtras() {
  const extra = { '/sw.js': { body: SW } };
  for (const name of ['LICENSE', 'NOTICE']) {
    extra[`/${name}`] = { body: readFileSync(join(ROOT, name)), type: 'text/plain; charset=utf-8' };
  }
  if (!existsSync(join(WEB, 'catalog.json'))) {
    extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };
  }
  return extra;
}

const servers = [];
const contexts = [];
after(async () => {
  for (const c of contexts) await c.close().catch(() => {});
  for (const s of servers) await s.close().catch(() => {});
  await closeBrowser();
});

async function site() {
  const extra = siteExtras();
  const server = await serve(WEB, extra);
  servers.push(server);
  return { ...server, extra };
}

// A page with every console error, page error and failed response recorded. The hardened realm
// refuses the driver's own evaluation, so tests read the page through locators.
async function open(url, { locale = 'en-GB', colorScheme = 'light', init = null } = {}) {
  const context = await (await browser()).newContext({ locale, colorScheme, viewport: { width: 1280, height: 800 } });
  contexts.push(context);
  context.setDefaultTimeout(15000);
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console: ${m.text()}`);
  });
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push(`HTTP ${r.status()} ${r.url()}`);
  });
  await page.goto(url);
  await page.locator('#converter[data-sanity]').waitFor({ state: 'attached' });
  return { context, page, problems };
}

const shown = async (page, selector) => (await page.locator(selector).getAttribute('hidden')) === null;

test('the shell starts under the real policy with its texts and no error', async () => {
  const { url } = await site();
  for (const [locale, lang, tagline] of [
    ['en-GB', 'en', 'Turn your Markdown into one web page on your device.'],
    ['fr-CA', 'fr', 'Transformez votre Markdown en une page web, sur votre appareil.'],
  ]) {
    const { page, problems } = await open(url, { locale });
    assert.equal(await page.getAttribute('#converter', 'data-sanity'), 'base');
    assert.equal(await page.getAttribute('html', 'lang'), lang);
    assert.equal(await page.locator('#app-lang').inputValue(), lang);
    assert.equal(await page.locator('.app-tagline').textContent(), tagline);
    assert.equal(await page.title(), 'Pagewright');
    assert.equal(await page.locator('.pgw, .app-empty').count(), 1, 'the converter (or its empty text) is in place');
    assert.equal(await shown(page, '#app-update'), false);
    assert.equal(await shown(page, '#app-install'), false);
    assert.deepEqual(problems, [], locale);
  }
});

test('the meta policy is the served policy without frame-ancestors and hashes every inline script', () => {
  const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(INDEX)[1];
  assert.equal(`${meta}; frame-ancestors 'none'`, HEADERS.page['Content-Security-Policy']);
  assert.ok(INDEX.indexOf('http-equiv="Content-Security-Policy"') < INDEX.indexOf('<meta charset'), 'the policy comes first');
  // Data blocks (structured data) never run; every other inline script must be allowed by hash.
  for (const [, attrs, body] of INDEX.matchAll(/<script([^>]*)>([\s\S]*?)<\/script>/g)) {
    if (/\bsrc=/.test(attrs) || /type="application\/ld\+json"/.test(attrs)) continue;
    const hash = createHash('sha256').update(body).digest('base64');
    assert.ok(meta.includes(`'sha256-${hash}'`), `inline script ${body.slice(0, 40)} is not hashed`);
  }
});

test('the icons and the manifest load, at the sizes they claim', async () => {
  const { url } = await site();
  const { page, problems } = await open(url);
  const session = await page.context().newCDPSession(page);
  const { errors, url: manifestUrl } = await session.send('Page.getAppManifest');
  assert.equal(manifestUrl, `${url}/manifest.webmanifest`);
  assert.deepEqual(errors, []);

  const manifest = JSON.parse(readFileSync(join(WEB, 'manifest.webmanifest'), 'utf8'));
  const head = [...INDEX.matchAll(/<link rel="(?:icon|apple-touch-icon)" href="([^"]+)"/g)].map((m) => ({ src: m[1] }));
  for (const icon of [...manifest.icons, ...head]) {
    const response = await fetch(`${url}/${icon.src}`);
    assert.equal(response.status, 200, icon.src);
    const bytes = Buffer.from(await response.arrayBuffer());
    if (icon.src.endsWith('.png')) {
      const size = `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
      assert.equal(size, icon.sizes ?? (icon.src.includes('apple-touch') ? '180x180' : size), icon.src);
    }
  }
  const ico = readFileSync(join(WEB, 'favicon.ico'));
  const count = ico.readUInt16LE(4);
  const sizes = Array.from({ length: count }, (_, i) => ico[6 + 16 * i] || 256);
  assert.deepEqual(sizes, [16, 32, 48, 256]);
  assert.deepEqual(problems, []);
});

test('the update bar appears when a new worker waits, and Update now switches to it', async () => {
  const { url, extra } = await site();
  const { page, problems } = await open(url);
  // The first visit installs the worker, which then takes control: the offline note shows.
  await page.locator('#app-offline:not([hidden])').waitFor({ state: 'attached' });
  assert.equal(await shown(page, '#app-update'), false, 'a first installation announces nothing');

  extra['/sw.js'] = { body: SW.replace("const VERSION = 'dev';", "const VERSION = 'next';") };
  await page.reload();
  await page.locator('#app-update').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#app-update p').textContent(), 'A new version of the app is ready.');

  await page.locator('#app-update-later').click();
  assert.equal(await shown(page, '#app-update'), false);

  await page.reload();
  await page.locator('#app-update').waitFor({ state: 'visible' });
  const reloaded = page.waitForEvent('load');
  await page.locator('#app-update-apply').click();
  await reloaded;
  await page.locator('#converter[data-sanity]').waitFor({ state: 'attached' });
  assert.equal(await shown(page, '#app-update'), false);
  await page.locator('#app-about-open').click();
  await page.locator('#app-about-build', { hasText: 'next' }).waitFor();
  assert.deepEqual(problems, []);
});

// The site as `./pw serve` serves it, from a copy of the tree that the test may change.
async function servedCopy() {
  const root = mkdtempSync(join(tmpdir(), 'pw-site-'));
  for (const path of ['web', 'app/catalog.json', 'LICENSE', 'NOTICE']) {
    cpSync(join(ROOT, path), join(root, path), { recursive: true });
  }
  const child = spawn(process.execPath, [join(root, 'web/serve.mjs'), '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((found, failed) => {
    let said = '';
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const address = /http:\/\/127\.0\.0\.1:\d+\//.exec(said);
      if (address) found(address[0]);
    });
    child.on('exit', (code) => failed(new Error(`serve stopped (${code}): ${said}`)));
  });
  servers.push({ close: async () => { child.kill(); rmSync(root, { recursive: true, force: true }); } });
  return { url, root };
}

test('served by ./pw serve, a change to any served file is offered through the update bar', async () => {
  const { url, root } = await servedCopy();
  const { page, problems } = await open(url);
  await page.locator('#app-offline:not([hidden])').waitFor({ state: 'attached' });
  await page.reload();
  await page.locator('#converter[data-sanity]').waitFor({ state: 'attached' });
  assert.equal(await shown(page, '#app-update'), false, 'nothing changed, nothing offered');

  const help = join(root, 'web/help/en.html');
  writeFileSync(help, readFileSync(help, 'utf8').replace('</main>', '<p>One more line.</p></main>'));
  await page.reload();
  await page.locator('#app-update').waitFor({ state: 'visible' });
  assert.deepEqual(problems, []);
});

test('after a first visit the app starts offline', async () => {
  const server = await site();
  const { page, problems } = await open(server.url);
  await page.locator('#app-offline:not([hidden])').waitFor({ state: 'attached' });
  assert.deepEqual(server.missed, [], 'storing the app asks only for files that exist');
  await server.close();
  await page.reload();
  await page.locator('#converter[data-sanity]').waitFor({ state: 'attached' });
  assert.equal(await page.getAttribute('#converter', 'data-sanity'), 'base');
  assert.equal(await page.locator('.app-tagline').textContent(), 'Turn your Markdown into one web page on your device.');
  assert.equal(await page.locator('.pgw, .app-empty').count(), 1);
  // The core and its versioned addresses come from the stored copy too.
  await page.locator('[data-action="paste"]').click();
  await page.locator('.pgw-paste textarea').fill('# Offline\n');
  await page.locator('[data-action="pasteAdd"]').click();
  await page.locator('.pgw-state', { hasText: 'Built.' }).waitFor();
  assert.deepEqual(problems, []);
});

test('without service workers (the desktop view) the update bar and offline note stay hidden', async () => {
  const { url } = await site();
  const { page, problems } = await open(url, { init: () => { delete Navigator.prototype.serviceWorker; } });
  await page.locator('#app-about-open').click();
  await page.locator('#app-about-check').click();
  await page.locator('#app-about-status', { hasText: 'This browser cannot check for updates.' }).waitFor();
  assert.equal(await shown(page, '#app-update'), false);
  assert.equal(await shown(page, '#app-offline'), false);
  assert.equal(await page.locator('#app-about-build').textContent(), '');
  assert.deepEqual(problems, []);
});
