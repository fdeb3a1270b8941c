// Pages that exercise the page services of web/runtime/ under the app's real security headers.
import { join } from 'node:path';
import { browser, ROOT } from './browser.mjs';
import { serve } from './server.mjs';

// Module file of each service, by module name.
const FILES = {
  fileIntake: 'file_intake', fsAccess: 'fs_access', download: 'download', clipboard: 'clipboard',
  storage: 'storage', broadcastChannel: 'broadcast_channel', keybindings: 'keybindings',
  a11y: 'a11y', events: 'events', eventBus: 'event_bus',
};

// Serves web/ as the site root plus the made-up pages (`extra` as for serve()).
export const serveWeb = (extra) => serve(join(ROOT, 'web'), {
  '/favicon.ico': { body: '', type: 'image/x-icon' }, // no "missing favicon" in the console
  ...extra,
});

export const page = (body, title = 'services') => ({
  body: `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title></head><body>${body}</body></html>`,
});

// Opens `path` in a fresh context. Policy violations and uncaught errors are collected;
// `window.svc` holds one instance of each named service, built from its record the way the
// module registry builds it (dependencies first, each factory called with them in order).
export async function openServices(site, path, { services = [], permissions = [], context: contextOptions = {} } = {}) {
  const context = await (await browser()).newContext(contextOptions);
  // Generous: the suites share two cores with the C++ builds.
  context.setDefaultTimeout(15000);
  if (permissions.length) await context.grantPermissions(permissions, { origin: site.url });
  await context.addInitScript(() => {
    window.__violations = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__violations.push(`${e.violatedDirective} ${e.blockedURI}`));
  });
  const p = await context.newPage();
  const errors = [];
  p.on('pageerror', (e) => errors.push(e.message));
  await p.goto(site.url + path);
  await loadServices(p, services);
  return {
    page: p,
    context,
    errors,
    violations: () => p.evaluate(() => window.__violations),
    newPage: async (path2 = path, more = services) => {
      const q = await context.newPage();
      await q.goto(site.url + path2);
      await loadServices(q, more);
      return q;
    },
    close: () => context.close(),
  };
}

export function loadServices(p, services) {
  return p.evaluate(async ([names, files]) => {
    const make = (record) => record.factory.apply({}, (record.deps ?? []).map(make));
    window.svc ??= {};
    for (const name of names) window.svc[name] = make((await import(`/runtime/${files[name]}.js`))[name]);
  }, [services, FILES]);
}

// A page hardened by the base tier, as the app's pages are. Playwright cannot evaluate in such
// a page, so `script` (module code, run after the tier and with `svc` built) does the work and
// its value, or its error, is written as JSON into #out for the test to read.
export const hardenedPage = (markup, services, script) => ({
  html: page(`${markup}<pre id="out"></pre><script type="module" src="/hardened-${services.join('-')}.js"></script>`),
  path: `/hardened-${services.join('-')}.js`,
  module: { body: `
    import { applyBase } from '/sanity/base.js';
    const out = document.getElementById('out');
    const done = (result) => { out.textContent = JSON.stringify(result); out.dataset.done = ''; };
    try {
      const report = applyBase();
      if (!report.applied || report.failures.length) throw new Error('hardening: ' + JSON.stringify(report));
      const files = ${JSON.stringify(FILES)};
      const make = (record) => record.factory.apply({}, (record.deps ?? []).map(make));
      const svc = {};
      for (const name of ${JSON.stringify(services)}) svc[name] = make((await import('/runtime/' + files[name] + '.js'))[name]);
      done({ value: await (async () => { ${script} })() });
    } catch (error) {
      done({ error: String(error && error.stack || error) });
    }` },
});

// Waits for a hardened page's outcome.
export async function hardenedResult(p) {
  return JSON.parse(await p.locator('#out[data-done]').textContent());
}
