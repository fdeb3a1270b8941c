// The page names every script module of its start-up in its head, so that the browser fetches
// them all at once instead of one level of imports after another; a module missed there is
// fetched late, one named there that start-up no longer uses is fetched for nothing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const WEB = new URL('../../', import.meta.url);
const IMPORT = /^\s*(?:import|export)\s[^'"]*?from\s*'([^']+)'|\bimport\('(\.[^']+)'\)/gm;

// Site paths of the modules that `entry` reaches through static imports and fixed dynamic ones.
function graph(entry, seen = new Set()) {
  const path = new URL(entry, WEB).pathname.slice(WEB.pathname.length);
  if (seen.has(path)) return seen;
  seen.add(path);
  let source;
  try {
    source = readFileSync(new URL(path, WEB), 'utf8');
  } catch {
    return seen; // written by the build
  }
  for (const [, stat, dynamic] of source.matchAll(IMPORT)) {
    const target = new URL(stat ?? dynamic, new URL(path, WEB));
    // The diagram engine's chunk is fetched only for a document that needs it.
    if (!target.pathname.endsWith('/chunk-dgfa0cvf.js')) graph(target.href, seen);
  }
  return seen;
}

test('every module of the start-up is preloaded by the page, the entry first, and nothing else', () => {
  const html = readFileSync(new URL('index.html', WEB), 'utf8');
  const preloaded = [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
  const [entry] = /<script type="module" src="([^"]+)">/.exec(html).slice(1);
  const needed = [...graph(entry)];
  assert.deepEqual([...preloaded].sort(), needed.sort());
  assert.equal(preloaded[0], entry, 'the entry first');
  assert.equal(new Set(preloaded).size, preloaded.length, 'each once');
});
