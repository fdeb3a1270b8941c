// The WebAssembly modules in a real browser under the app's security policy: the core loads,
// its records serve a page build through the module runtime, coded errors arrive as
// ContractErrors, and the diagram chunk draws.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { browser, closeBrowser } from './support/browser.mjs';
import { serve } from './support/server.mjs';

// The checks, run in the page (plain or hardened as the app's pages are) or in a module
// worker locked down as workers are, where only the gated compiler can compile WebAssembly.
const CHECKS = String.raw`
export async function checks(tier) {
  const out = {};
  try {
    if (tier === 'base') {
      const { applyBase } = await import('/sanity/base.js');
      out.base = applyBase().failures.length;
    }
    if (tier === 'lockdown') {
      const gate = await import('/sanity/wasm-gate.js');
      const { useCompiler } = await import('/core/wasm.js');
      const { lockdown } = await import('/sanity/lockdown.js');
      lockdown();
      const capability = gate.issueCapability();
      useCompiler((bytes, imports) => gate.instantiate(capability, bytes, imports));
      try { await WebAssembly.instantiate(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0])); out.ungated = true; } catch { out.ungated = false; }
    }
    const { loadCore } = await import('/core/core.js');
    const { bootstrapMd } = await import('/core/records.js');
    await loadCore();
    const md = bootstrapMd({});
    const built = md.htmlDocument.build({ documents: [
      { path: 'a.md', source: '# Alpha\n\n[to b](b.md)\n\n~~~mermaid\npie\n"x" : 1\n~~~\n' },
      { path: 'b.md', source: '# Beta\n\nDéjà vu <script>x()</script>\n' },
    ] });
    out.page = { head: built.html.slice(0, 15), ids: built.documents.map((d) => d.id), link: built.html.includes('href="#b"'), script: built.html.includes('<script>x()') };
    out.fragment = md.md.renderHtml('*é* ~~s~~');
    out.themes = md.resolve('mdHtmlTheme').THEMES;
    out.safe = md.resolve('sanitize').isSafeUrl('javascript:x');
    try { md.htmlDocument.build({ documents: [] }); } catch (e) {
      out.error = { name: e.name, code: e.code, context: e.context, contract: e instanceof md.md.ContractError };
    }
    const { diagramModules } = await import('/core/diagram_modules.js');
    md.runtime.registerAllDeep(diagramModules);
    const engine = md.runtime.resolve('graphic.diagram');
    const drawn = engine.render('pie title Pets\n"Dogs" : 3\n"Cats" : 2');
    out.diagram = { svg: drawn.svg?.startsWith('<svg'), family: drawn.family, members: Object.keys(engine) };
  } catch (e) {
    out.failure = String(e && e.stack || e);
  }
  return out;
}
`;

// Writes the findings as JSON into the body's data-result, read from outside the page's realm
// (a hardened realm refuses evaluated scripts).
const PAGE_SCRIPT = String.raw`
import { checks } from '/checks.js';
const tier = new URL(import.meta.url).searchParams.get('tier');
const report = (out) => { document.body.dataset.result = JSON.stringify(out); };
if (tier === 'lockdown') {
  const worker = new Worker('/worker.js', { type: 'module' });
  worker.onmessage = (event) => report(event.data);
  worker.onerror = (event) => report({ failure: String(event.message) });
} else {
  report(await checks(tier));
}
`;
const WORKER = "import { checks } from '/checks.js';\npostMessage(await checks('lockdown'));\n";

const PAGE = '<!DOCTYPE html><html><head><meta charset="utf-8"><title>core</title><link rel="icon" href="data:,">'
  + '<script type="module" src="/smoke.js?tier=TIER"></script></head><body></body></html>';

let server;
before(async () => {
  server = await serve('web', {
    '/smoke.html': { body: PAGE.replace('TIER', 'none') },
    '/smoke-base.html': { body: PAGE.replace('TIER', 'base') },
    '/smoke-locked.html': { body: PAGE.replace('TIER', 'lockdown') },
    '/smoke.js': { body: PAGE_SCRIPT },
    '/checks.js': { body: CHECKS },
    '/worker.js': { body: WORKER },
  });
});
after(async () => {
  await server?.close();
  await closeBrowser();
});

async function run(path) {
  const context = await (await browser()).newContext();
  const page = await context.newPage();
  const problems = [];
  // Chromium does not know every feature the app's permissions policy names.
  const known = (text) => text.startsWith('Error with Permissions-Policy header');
  page.on('console', (m) => { if ((m.type() === 'error' || m.type() === 'warning') && !known(m.text())) problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(String(e)));
  await page.goto(server.url + path);
  const body = page.locator('body[data-result]');
  await body.waitFor({ state: 'attached', timeout: 20000 });
  const result = JSON.parse(await body.getAttribute('data-result'));
  await context.close();
  return { result, problems };
}

for (const [label, path, extra] of [
  ['an ordinary page', '/smoke.html', {}],
  ['a page hardened as the app\'s are', '/smoke-base.html', { base: 0 }],
  ['a locked-down worker, through the gated compiler', '/smoke-locked.html', { ungated: false }],
]) {
  test(`the core and the diagram chunk work in ${label}`, async () => {
    const { result, problems } = await run(path);
    assert.equal(result.failure, undefined);
    assert.deepEqual(problems, []);
    assert.deepEqual(result, {
      ...extra,
      page: { head: '<!DOCTYPE html>', ids: ['a', 'b'], link: true, script: false },
      fragment: '<p><em>é</em> <del>s</del></p>\n',
      themes: ['light', 'dark', 'auto'],
      safe: false,
      error: {
        name: 'ContractError', code: 'md/document-bad-input', contract: true,
        context: { index: null, field: 'documents' },
      },
      diagram: { svg: true, family: 'pie', members: ['render', 'detect', 'families', 'replaceMermaidContainers'] },
    });
  });
}
