// A static server for browser tests: serves a folder on 127.0.0.1 with the headers the web app
// is served with everywhere (web/security-headers.json), so the tests run under the real policy.
import { createServer } from 'node:http';
import { readFileSync, statSync } from 'node:fs';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { ROOT } from './browser.mjs';

const HEADERS = JSON.parse(readFileSync(join(ROOT, 'web/security-headers.json'), 'utf8'));
const TYPES = JSON.parse(readFileSync(join(ROOT, 'web/content-types.json'), 'utf8'));

// root: the folder served as "/". extra: { '/path': { body, type } } served before the folder,
// for pages a test makes up. Resolves to { url, close(), missed }, missed being every path
// answered 404 (whoever asked: the page or its service worker).
export function serve(root, extra = {}) {
  const base = resolve(root);
  const missed = [];
  const server = createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let body; let type;
    if (extra[path]) {
      ({ body, type } = extra[path]);
      type ??= TYPES[extname(path)] ?? 'application/octet-stream';
    } else {
      const file = normalize(join(base, path.endsWith('/') ? path + 'index.html' : path));
      try {
        if (!(file === base || file.startsWith(base + sep)) || !statSync(file).isFile()) throw 0;
        body = readFileSync(file);
        type = TYPES[extname(file)] ?? 'application/octet-stream';
      } catch {
        missed.push(path);
        res.writeHead(404, HEADERS.every).end('not found');
        return;
      }
    }
    const headers = { ...HEADERS.every, 'Content-Type': type, 'Cache-Control': 'no-store' };
    if (type.startsWith('text/html')) Object.assign(headers, HEADERS.page);
    res.writeHead(200, headers).end(body);
  });
  return new Promise((done) => {
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      done({ url: `http://127.0.0.1:${port}`, close: () => new Promise((c) => server.close(c)), missed });
    });
  });
}
