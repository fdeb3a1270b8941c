// The page runs its start-up from one script: the main bundle, current with its sources, with
// the diagram engine's chunk as the only other script it loads, which takes what it shares with
// the bundle from the bundle itself (one copy of each module on the page).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { OUTPUT_DIR, bundleOutput } from '../../bundle.mjs';

const WEB = new URL('../../', import.meta.url);
// In minified text: `import{a as b}from"./x.js"`, `import"./x.js"`, `import("./x.js")`.
const STATIC_IMPORT = /(?:^|[;}])\s*(?:import|export)\s*(?:[\w*{}\s,$]+from\s*)?["']([^"']+)["']/gm;
const DYNAMIC_IMPORT = /\bimport\(\s*["'](\.[^"']+)["']\s*\)/g;

const built = await bundleOutput();
const file = (name) => built.find((f) => f.fileName === name)?.code;

test('the page loads the main bundle as its one script and preloads no module', () => {
  const html = readFileSync(new URL('index.html', WEB), 'utf8');
  assert.deepEqual([...html.matchAll(/<script type="module" src="([^"]+)">/g)].map((m) => m[1]), ['src/main.js']);
  assert.doesNotMatch(html, /rel="modulepreload"/);
});

test('the bundle holds the whole start-up and reaches the diagram chunk only on demand', () => {
  assert.deepEqual(built.map((f) => f.fileName).sort(), ['chunk-dgfa0cvf.js', 'main.js']);
  const main = file('main.js');
  assert.deepEqual([...main.matchAll(STATIC_IMPORT)], [], 'no static import: nothing fetched after the bundle');
  assert.deepEqual([...main.matchAll(DYNAMIC_IMPORT)].map((m) => m[1]), ['./chunk-dgfa0cvf.js']);
  const chunkImports = [...file('chunk-dgfa0cvf.js').matchAll(STATIC_IMPORT)].map((m) => m[1]);
  assert.deepEqual(chunkImports, ['./main.js'], 'what the chunk shares comes from the bundle');
});

test('the built files are current with their sources', () => {
  for (const { fileName, code } of built) {
    assert.equal(readFileSync(join(OUTPUT_DIR, fileName), 'utf8'), code, `${fileName} is stale: run node web/compress.mjs`);
  }
});
