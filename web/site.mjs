// What the web app's server publishes: the files of this folder, and the files from elsewhere
// in the repository that the site carries at its root. Shared by the server and the build
// step that compresses them.
import { createHash } from 'node:crypto';
import { readdir, readFile } from 'node:fs/promises';
import { dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = dirname(fileURLToPath(import.meta.url));
// Where the build writes the brotli and gzip forms of the served files (`PATH.br`, `PATH.gz`
// for the site path PATH).
export const COMPRESSED = join(ROOT, '../build-web');
// The interface texts live with the core and the licence files at the top of the repository.
export const ALIASES = {
  '/catalog.json': join(ROOT, '../app/catalog.json'),
  '/LICENSE': join(ROOT, '../LICENSE'),
  '/NOTICE': join(ROOT, '../NOTICE'),
};
const TYPES = JSON.parse(await readFile(join(ROOT, 'content-types.json'), 'utf8'));
// Files without an extension here are the licence texts.
export const typeOf = (file) => TYPES[extname(file)]
  ?? (extname(file) === '' ? 'text/plain; charset=utf-8' : 'application/octet-stream');

// Types worth compressing; pictures other than SVG are compressed already.
export const COMPRESSIBLE = /^(?:text\/|application\/(?:javascript|json|manifest\+json|wasm)|image\/(?:svg\+xml|x-icon))/;

export async function* servedFiles(dir = ROOT) {
  const entries = await readdir(dir, { withFileTypes: true });
  entries.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  for (const entry of entries) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) yield* servedFiles(path);
    else if (entry.isFile()) yield path;
  }
}

// The version of a file's contents that its address carries (`?v=`).
export const contentVersion = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 12);

// A compressed form carries its file's modification time: it stands for the file while the
// two agree, to the millisecond that setting a file's time keeps.
export const isFormOf = (form, file) => Math.abs(form.mtimeMs - file.mtimeMs) < 1;
