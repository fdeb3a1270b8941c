// Made-up pages for testing the front end's own modules in Chromium, served from web/ under the
// app's real headers. A hardened page refuses Playwright's main-world evaluation (it goes
// through `window.eval`), so each scenario runs its code as a module of the page and writes
// its outcome as JSON into the page, where the test reads it through a locator.
import { browser } from './browser.mjs';
import { serve } from './server.mjs';

const PAGE = (pre, markup, id) => `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>scenario ${id}</title>
<link rel="icon" href="data:,">
${pre ? `<script src="/scenario/${id}-pre.js"></script>` : ''}
<script type="module" src="/scenario/${id}.js"></script>
</head><body>${markup}<pre id="scenario-out"></pre></body></html>`;

const MODULE = (imports, body) => `${imports}
const out = document.getElementById('scenario-out');
const finish = (text) => { out.textContent = text; out.setAttribute('data-done', ''); };
try {
  const value = await (async () => {
${body}
  })();
  finish(JSON.stringify({ value }));
} catch (error) {
  finish(JSON.stringify({ error: String(error && error.message !== undefined ? error.message : error) }));
}
`;

// Starts a server for web/ plus the scenario pages. Returns { url, run, extra, close }.
export async function scenarios(root) {
  const extra = {};
  const server = await serve(root, extra);
  let count = 0;
  // One context for every scenario: each page is its own realm all the same.
  let context = null;

  // Runs `body` (the body of an async function, module code; its return value must be JSON)
  // in a fresh page. `imports` are static import lines put above it; `pre` is a classic script
  // run before the page's modules; `policy` rewrites the page's
  // security policy. Resolves to { value, error, console, errors }, and the page itself when
  // `keep` (else it is closed).
  async function run(body, { imports = '', pre = '', markup = '', policy = null, files = {}, keep = false } = {}) {
    const id = String(++count);
    extra[`/scenario/${id}.html`] = { body: PAGE(pre, markup, id) };
    extra[`/scenario/${id}.js`] = { body: MODULE(imports, body) };
    if (pre) extra[`/scenario/${id}-pre.js`] = { body: pre };
    for (const [path, file] of Object.entries(files)) extra[path] = file;

    if (!context) {
      context = await (await browser()).newContext();
      context.setDefaultTimeout(15000);
    }
    const address = `${server.url}/scenario/${id}.html`;
    const page = await context.newPage();
    if (policy) {
      await page.route(address, async (route) => {
        const response = await route.fetch();
        const headers = { ...response.headers() };
        headers['content-security-policy'] = policy(headers['content-security-policy']);
        await route.fulfill({ response, headers });
      });
    }
    const consoleMessages = [];
    const errors = [];
    page.on('console', (m) => consoleMessages.push({ type: m.type(), text: m.text() }));
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(address);
    const text = await page.locator('#scenario-out[data-done]').textContent();
    const outcome = JSON.parse(text);
    // The permissions header names features this Chromium does not know; not the page's doing.
    const own = consoleMessages.filter((m) => !m.text.startsWith('Error with Permissions-Policy header'));
    if (!keep) await page.close();
    return { ...outcome, console: own, errors, ...(keep ? { page } : {}) };
  }

  return {
    url: server.url,
    extra,
    run,
    async close() {
      if (context) await context.close();
      context = null;
      await server.close();
    },
  };
}
