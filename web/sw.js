// The offline worker. At install it stores the app: the start page and everything it reaches
// through its links, imports and style sheets. Afterwards every request of the app goes to the
// network first and falls back on the stored copy, which each answer refreshes. A new version
// waits until the page asks it to take over.
const VERSION = 'dev';
// The server fills this in with a digest of the files it serves, so that any change to them is
// a new worker, which the page offers through its update bar.
const STAMP = '';
const CACHE = `zel-pagewright-${VERSION}${STAMP && `-${STAMP}`}`;
const MESSAGES = { skipWaiting: 'zel-sw-skip-waiting', version: 'zel-sw-version' };

// Files no link names, fetched by computed names: the help pages and the text catalog. (The
// WebAssembly modules are named, with their versions, by the build's module list.)
const EXTRA = ['help/en.html', 'help/fr.html', 'help/help.css', 'catalog.json'];
const MAX_FILES = 400;

// Addresses hold no spaces or commas: that keeps code such as `url(address, name)` or a list of
// quoted words after `import` from passing for a reference.
const REFERENCES = [
  /\b(?:src|href)\s*=\s*"([^"#]+)"/g,
  /\bimport\s*(?:[\w*{}\s,$]+from\s*)?\(?\s*['"]([^'"\s,]+)['"]/g,
  /\bexport\s+[\w*{}\s,$]+from\s*['"]([^'"]+)['"]/g,
  /\bnew URL\(\s*['"]([^'"]+)['"]\s*,\s*import\.meta\.url/g,
  /\burl\(\s*['"]?([^'"()\s,]+)['"]?\s*\)/g,
  /"src"\s*:\s*"([^"]+)"/g,
];
const TEXT_TYPES = /^(?:text\/|application\/(?:javascript|json|manifest\+json))/;

const scope = () => new URL(self.registration.scope);

function referencesIn(text, base) {
  const found = [];
  for (const pattern of REFERENCES) {
    for (const match of text.matchAll(pattern)) {
      try {
        const url = new URL(match[1], base);
        url.hash = '';
        if (url.origin === base.origin && url.href.startsWith(scope().href)) found.push(url.href);
      } catch { /* not an address */ }
    }
  }
  return found;
}

async function storeApp() {
  const cache = await caches.open(CACHE);
  const root = scope();
  const queue = [root.href, new URL('index.html', root).href, ...EXTRA.map((p) => new URL(p, root).href)];
  const seen = new Set(queue);
  while (queue.length > 0 && seen.size <= MAX_FILES) {
    const url = queue.shift();
    let response;
    try {
      response = await fetch(url, { cache: 'no-store' });
    } catch {
      continue;
    }
    if (!response.ok) continue;
    await cache.put(url, response.clone());
    const type = response.headers.get('content-type') ?? '';
    if (!TEXT_TYPES.test(type)) continue;
    for (const next of referencesIn(await response.text(), new URL(url))) {
      if (!seen.has(next)) {
        seen.add(next);
        queue.push(next);
      }
    }
  }
}

self.addEventListener('install', (event) => {
  event.waitUntil(storeApp());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('zel-pagewright-') && name !== CACHE) await caches.delete(name);
    }
    await self.clients.claim();
  })());
});

async function answer(request) {
  const cache = await caches.open(CACHE);
  try {
    const response = await fetch(request);
    if (response.ok && response.type === 'basic') await cache.put(request, response.clone());
    return response;
  } catch (error) {
    const stored = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    if (stored) return stored;
    if (request.mode === 'navigate') {
      const page = await cache.match(new URL('index.html', scope()).href);
      if (page) return page;
    }
    throw error;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin || !url.href.startsWith(scope().href)) return;
  event.respondWith(answer(request));
});

self.addEventListener('message', (event) => {
  const type = event.data && event.data.type;
  if (type === MESSAGES.skipWaiting) {
    self.skipWaiting();
  } else if (type === MESSAGES.version && event.ports && event.ports[0]) {
    event.ports[0].postMessage({ version: VERSION });
  }
});
