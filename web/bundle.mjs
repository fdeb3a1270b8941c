// Build step: the main bundle src/main.js, the page's whole start-up in one script built from
// src/start.js and the modules it imports, and the diagram engine's chunk, which the bundle
// imports only when a document holds a diagram. Fetching and parsing some thirty modules one
// by one held the page's thread for longer than running them. Files are rewritten only when
// their text changes. `node web/bundle.mjs`
import { readFile, writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import terser from '@rollup/plugin-terser';
import { rollup } from 'rollup';
import { ROOT } from './site.mjs';

const ENTRY = join(ROOT, 'src/start.js');
export const OUTPUT_DIR = join(ROOT, 'src');
const MAIN = 'main.js';
// Each chunk under the name the site gives it, by the module that starts it.
const CHUNKS = { [join(ROOT, 'core/diagram_modules.js')]: 'chunk-dgfa0cvf.js' };
const BANNER = '// Built by web/bundle.mjs from web/src/start.js and its imports: edit those, not this.';
// Minified: the browser reads, and the page's thread compiles, a third of the text. Names stay,
// as the console and stack traces show them.
const MINIFY = terser({
  keep_classnames: true, keep_fnames: true, format: { comments: /^ Built by web\/bundle/ },
});

function chunkName(chunk) {
  const name = CHUNKS[chunk.facadeModuleId];
  // Another chunk would be a script that neither the page nor its offline copy expects.
  if (!name) throw new Error(`bundle: unexpected chunk for ${chunk.facadeModuleId ?? chunk.name}`);
  return name;
}

// The built files in memory: [{ fileName, code }].
export async function bundleOutput() {
  const warnings = [];
  const build = await rollup({
    input: ENTRY,
    // Node's own modules, imported only where the core runs under Node.
    external: (id) => id.startsWith('node:'),
    onwarn: (warning) => warnings.push(warning),
  });
  try {
    const { output } = await build.generate({
      format: 'es', banner: BANNER, entryFileNames: MAIN, chunkFileNames: chunkName, plugins: [MINIFY],
    });
    if (warnings.length > 0) {
      throw new Error(`bundle: ${warnings.map((w) => `${w.code}: ${w.message}`).join('\n')}`);
    }
    return output.map(({ fileName, code }) => ({ fileName, code }));
  } finally {
    await build.close();
  }
}

export async function writeBundle() {
  for (const { fileName, code } of await bundleOutput()) {
    const path = join(OUTPUT_DIR, fileName);
    if (await readFile(path, 'utf8').catch(() => null) !== code) await writeFile(path, code);
  }
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) await writeBundle();
