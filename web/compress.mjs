// Build step: the module list web/wasm/modules.js, whose addresses carry the modules'
// versions; the main bundle, which carries that list (bundle.mjs); and the brotli and gzip
// forms of every compressible file the site serves, written beside each other under
// build-web/ for the server to send as they are. A form is rewritten only when its file has
// changed since, and left out when it would not be smaller.
// `node web/compress.mjs`
import { mkdir, readFile, rm, stat, utimes, writeFile } from 'node:fs/promises';
import { dirname, join, relative, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';
import { writeBundle } from './bundle.mjs';
import { ALIASES, COMPRESSED, COMPRESSIBLE, ROOT, contentVersion, isFormOf, servedFiles, typeOf } from './site.mjs';

const MODULES = ['pagewright-core', 'pagewright-diagram'];

const ENCODERS = {
  br: (bytes) => brotliCompressSync(bytes, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }),
  gz: (bytes) => gzipSync(bytes, { level: 9 }),
};

// The list the loader reads; written only when a module changed, so that its own compressed
// forms stay current.
async function writeModuleList() {
  const dir = join(ROOT, 'wasm');
  const lines = [];
  for (const name of MODULES) {
    const files = [];
    for (const ext of ['js', 'wasm']) {
      const file = `${name}.${ext}`;
      const version = contentVersion(await readFile(join(dir, file)));
      files.push(`${ext}: new URL('../wasm/${file}?v=${version}', import.meta.url)`);
    }
    lines.push(`  '${name}': { ${files.join(', ')} },`);
  }
  const text = `// Written by the build (web/compress.mjs): each module's files under addresses that change
// with their contents, so that they can be kept for good once fetched. The addresses hold
// from any folder of the site's first level, so the main bundle can carry this list.
export const MODULE_FILES = {
${lines.join('\n')}
};
`;
  const path = join(dir, 'modules.js');
  if (await readFile(path, 'utf8').catch(() => '') !== text) await writeFile(path, text);
}

async function compress(source, sitePath) {
  if (!COMPRESSIBLE.test(typeOf(source))) return;
  const info = await stat(source);
  let bytes = null;
  for (const [ext, encode] of Object.entries(ENCODERS)) {
    const target = join(COMPRESSED, `${sitePath}.${ext}`);
    const made = await stat(target).catch(() => null);
    if (made && isFormOf(made, info)) continue;
    bytes ??= await readFile(source);
    const packed = encode(bytes);
    if (packed.length >= bytes.length) {
      await rm(target, { force: true });
      continue;
    }
    await mkdir(dirname(target), { recursive: true });
    await writeFile(target, packed);
    await utimes(target, info.atime, info.mtime);
  }
}

await writeModuleList();
await writeBundle();
for await (const path of servedFiles()) await compress(path, relative(ROOT, path).split(sep).join('/'));
for (const [sitePath, path] of Object.entries(ALIASES)) await compress(path, sitePath.slice(1));
