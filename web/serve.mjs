// Serves the web app from this folder on 127.0.0.1 with the headers it gets everywhere
// (security-headers.json): `node web/serve.mjs [PORT]`, port 8080 by default.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { dirname, extname, join, normalize, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = dirname(fileURLToPath(import.meta.url));
const HEADERS = JSON.parse(await readFile(join(ROOT, 'security-headers.json'), 'utf8'));
// The interface texts live with the core; the site publishes the same file at its root.
const ALIASES = { '/catalog.json': join(ROOT, '../app/catalog.json') };

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json',
  '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.png': 'image/png',
  '.ico': 'image/x-icon', '.md': 'text/markdown; charset=utf-8', '.txt': 'text/plain; charset=utf-8',
};

async function fileFor(path) {
  const file = normalize(join(ROOT, path.endsWith('/') ? `${path}index.html` : path));
  if (!file.startsWith(ROOT + sep)) return null;
  try {
    if ((await stat(file)).isFile()) return file;
  } catch { /* try an alias */ }
  return ALIASES[path] ?? null;
}

const server = createServer(async (req, res) => {
  let path;
  try {
    path = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
  } catch {
    res.writeHead(400, HEADERS.every).end('bad request');
    return;
  }
  const file = req.method === 'GET' || req.method === 'HEAD' ? await fileFor(path) : null;
  let body = null;
  try {
    if (file) body = await readFile(file);
  } catch { /* answered as missing */ }
  if (body === null) {
    res.writeHead(404, { ...HEADERS.every, 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
    return;
  }
  const type = TYPES[extname(file)] ?? 'application/octet-stream';
  const headers = { ...HEADERS.every, 'Content-Type': type, 'Cache-Control': 'no-cache' };
  if (type.startsWith('text/html')) Object.assign(headers, HEADERS.page);
  res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
});

const port = Number(process.argv[2] ?? process.env.PORT ?? 8080);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: not a port: ${process.argv[2]}`);
  process.exit(2);
}
server.listen(port, '127.0.0.1', () => {
  console.log(`Pagewright on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
