// Serves the web app from this folder on 127.0.0.1 with the headers it gets everywhere
// (security-headers.json): `node web/serve.mjs [PORT]`, port 8080 by default.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readdir, readFile, stat } from 'node:fs/promises';
import { dirname, extname, join, normalize, relative, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = dirname(fileURLToPath(import.meta.url));
const HEADERS = JSON.parse(await readFile(join(ROOT, 'security-headers.json'), 'utf8'));
const TYPES = JSON.parse(await readFile(join(ROOT, 'content-types.json'), 'utf8'));
// The interface texts live with the core and the licence files at the top of the repository;
// the site publishes the same files at its root.
const ALIASES = {
  '/catalog.json': join(ROOT, '../app/catalog.json'),
  '/LICENSE': join(ROOT, '../LICENSE'),
  '/NOTICE': join(ROOT, '../NOTICE'),
};

async function fileFor(path) {
  const file = normalize(join(ROOT, path.endsWith('/') ? `${path}index.html` : path));
  if (!file.startsWith(ROOT + sep)) return null;
  try {
    if ((await stat(file)).isFile()) return file;
  } catch { /* try an alias */ }
  return ALIASES[path] ?? null;
}

async function* servedFiles(dir) {
  const entries = await readdir(dir, { withFileTypes: true });
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const entry of entries) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* servedFiles(path);
    else if (entry.isFile()) yield path;
  }
}

// The worker with its stamp: a digest of every file served, names and contents. Contents are
// read again only when a name, size or modification time has changed.
let stamp = { key: '', digest: '' };
async function stampedWorker(file) {
  const files = [];
  for await (const path of servedFiles(ROOT)) files.push([relative(ROOT, path), path]);
  for (const [path, aliased] of Object.entries(ALIASES)) files.push([path, aliased]);
  const seen = await Promise.all(files.map(async ([name, path]) => {
    const info = await stat(path).catch(() => null);
    return `${name}:${info ? `${info.size}:${info.mtimeMs}` : '-'}`;
  }));
  const key = seen.join('\n');
  if (key !== stamp.key) {
    const digest = createHash('sha256');
    for (const [name, path] of files) digest.update(`${name}\0`).update(await readFile(path).catch(() => ''));
    stamp = { key, digest: digest.digest('hex').slice(0, 12) };
  }
  const source = await readFile(file, 'utf8');
  return source.replace("const STAMP = '';", `const STAMP = '${stamp.digest}';`);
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
    if (file) body = path === '/sw.js' ? await stampedWorker(file) : await readFile(file);
  } catch { /* answered as missing */ }
  if (body === null) {
    res.writeHead(404, { ...HEADERS.every, 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
    return;
  }
  // Files without an extension here are the licence texts.
  const type = TYPES[extname(file)] ?? (extname(file) === '' ? 'text/plain; charset=utf-8' : 'application/octet-stream');
  const headers = { ...HEADERS.every, 'Content-Type': type, 'Cache-Control': 'no-cache' };
  if (type.startsWith('text/html')) Object.assign(headers, HEADERS.page);
  res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
});

const port = Number(process.argv[2] ?? process.env.PORT ?? 8080);
if (!Number.isInteger(port) || port < 0 || port > 65535) {
  console.error(`serve: not a port: ${process.argv[2]}`);
  process.exit(2);
}
server.on('error', (error) => {
  console.error(error.code === 'EADDRINUSE'
    ? `serve: port ${port} is in use; give another, for example: ./pw serve ${port === 65535 ? 8081 : port + 1}`
    : `serve: ${error.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`Pagewright on http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
});
