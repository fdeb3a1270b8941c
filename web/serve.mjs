// Serves the web app from this folder on 127.0.0.1 with the headers it gets everywhere
// (security-headers.json): `node web/serve.mjs [PORT]`, port 8080 by default. Files go out
// in the brotli or gzip form the build step (compress.mjs) made, where the browser takes it.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { join, normalize, relative, sep } from 'node:path';
import { brotliCompressSync } from 'node:zlib';
import { ALIASES, COMPRESSED, COMPRESSIBLE, ROOT, contentVersion, isFormOf, servedFiles, typeOf } from './site.mjs';

const HEADERS = JSON.parse(await readFile(join(ROOT, 'security-headers.json'), 'utf8'));
// Module files asked for under their current version never change: kept for a year.
const KEPT = 'public, max-age=31536000, immutable';

async function fileFor(path) {
  const file = normalize(join(ROOT, path.endsWith('/') ? `${path}index.html` : path));
  if (!file.startsWith(ROOT + sep)) return null;
  try {
    if ((await stat(file)).isFile()) return file;
  } catch { /* try an alias */ }
  return ALIASES[path] ?? null;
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

// The encodings a request's Accept-Encoding allows, best first: brotli, then gzip.
function acceptedEncodings(header) {
  const weights = new Map();
  for (const part of String(header ?? '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    const weight = q ? Number(q.slice(2)) : 1;
    if (name) weights.set(name, Number.isFinite(weight) ? weight : 0);
  }
  const allowed = (name) => (weights.get(name) ?? weights.get('*') ?? 0) > 0;
  return [['br', 'br'], ['gzip', 'gz']].filter(([name]) => allowed(name));
}

// The stored form of `file` in the first accepted encoding that has a current one.
async function storedForm(file, sitePath, encodings) {
  const info = await stat(file);
  for (const [name, ext] of encodings) {
    const path = join(COMPRESSED, `${sitePath}.${ext}`);
    const form = await stat(path).catch(() => null);
    if (form && isFormOf(form, info)) return { encoding: name, body: await readFile(path) };
  }
  return null;
}

// Versions of module files by path, worked out again when a file changes.
const versions = new Map();
async function versionOf(file) {
  const info = await stat(file);
  const known = versions.get(file);
  if (known && known.mtimeMs === info.mtimeMs && known.size === info.size) return known.version;
  const version = contentVersion(await readFile(file));
  versions.set(file, { mtimeMs: info.mtimeMs, size: info.size, version });
  return version;
}

async function answer(req, res) {
  let url;
  let path;
  try {
    url = new URL(req.url, 'http://localhost');
    path = decodeURIComponent(url.pathname);
  } catch {
    res.writeHead(400, HEADERS.every).end('bad request');
    return;
  }
  const file = req.method === 'GET' || req.method === 'HEAD' ? await fileFor(path) : null;
  const type = file ? typeOf(file) : '';
  const compressible = COMPRESSIBLE.test(type);
  const encodings = compressible ? acceptedEncodings(req.headers['accept-encoding']) : [];
  let body = null;
  let encoding = null;
  try {
    if (path === '/sw.js') {
      body = Buffer.from(await stampedWorker(file));
      // Made for each answer, so compressed on the way out.
      if (encodings[0]?.[0] === 'br') [body, encoding] = [brotliCompressSync(body), 'br'];
    } else if (file) {
      const sitePath = file.startsWith(ROOT + sep) ? relative(ROOT, file).split(sep).join('/') : path.slice(1);
      const form = encodings.length ? await storedForm(file, sitePath, encodings) : null;
      if (form) ({ body, encoding } = form);
      else body = await readFile(file);
    }
  } catch { /* answered as missing */ }
  if (body === null) {
    res.writeHead(404, { ...HEADERS.every, 'Content-Type': 'text/plain; charset=utf-8' }).end('not found');
    return;
  }
  const version = url.searchParams.get('v');
  const kept = path.startsWith('/wasm/') && version !== null && version === await versionOf(file).catch(() => null);
  const headers = { ...HEADERS.every, 'Content-Type': type, 'Cache-Control': kept ? KEPT : 'no-cache' };
  if (compressible) headers.Vary = 'Accept-Encoding';
  if (encoding) headers['Content-Encoding'] = encoding;
  headers['Content-Length'] = body.length;
  if (type.startsWith('text/html')) Object.assign(headers, HEADERS.page);
  res.writeHead(200, headers).end(req.method === 'HEAD' ? undefined : body);
}

const server = createServer((req, res) => {
  answer(req, res).catch(() => {
    if (!res.headersSent) res.writeHead(500, HEADERS.every);
    res.end();
  });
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
