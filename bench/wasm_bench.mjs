// `./pw bench wasm`: the WebAssembly modules' sizes compressed with brotli, and their time
// against native code, measured in the same run on the same inputs.
//
// Both sides run the same boundary operation on the same request bytes. The native side is
// the boundary's driver (a Release build), timing each call inside its process, so process
// start-up never counts; the WebAssembly side times the export call alone, with the request
// already in the module's memory. What the JavaScript wrapper adds on top (encoding the
// request, decoding the answer) is reported apart.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';
import { performance } from 'node:perf_hooks';
import { callText, encodeRequest, instantiate } from '../web/core/wasm.js';
import { ROOT, driverPath, native } from '../wasm/tests/native.mjs';

const RUNS = Number(process.env.PW_BENCH_RUNS ?? 9);
// Long enough for the engine to have optimised the hot code.
const WARM_UP_MS = 1000;
const SIZE_LIMIT = 1.5e6;
const RATIO_LIMIT = 2;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (bytes) => `${(bytes / 1e6).toFixed(2)} MB`;

function sizes() {
  const dir = join(ROOT, 'web/wasm');
  console.log('module sizes (brotli, quality 11)');
  let over = false;
  for (const name of ['pagewright-core', 'pagewright-diagram']) {
    let raw = 0; let packed = 0;
    const parts = [];
    for (const ext of ['.wasm', '.js']) {
      const bytes = readFileSync(join(dir, name + ext));
      const compressed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
      raw += bytes.length; packed += compressed;
      parts.push(`${ext} ${mb(bytes.length)} → ${mb(compressed)}`);
    }
    over ||= packed > SIZE_LIMIT;
    console.log(`  ${name.padEnd(20)} ${mb(packed)} (${parts.join(', ')})${packed > SIZE_LIMIT ? '  OVER the 1.5 MB target' : ''}`);
  }
  return over;
}

// Seconds of each run of the export, the request placed in memory once. A second of runs
// first only warms up: the engine compiles WebAssembly quickly first, optimises hot code later.
function wasmSeconds(module, operation, request, runs) {
  const bytes = encodeRequest(request);
  const input = module._malloc(bytes.length);
  module.HEAPU8.set(bytes, input);
  const fn = module[`_pw_${operation}`];
  const warm = performance.now();
  for (let i = 0; i < 3 || performance.now() - warm < WARM_UP_MS; ++i) module._free(fn(input, bytes.length));
  const seconds = [];
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    const output = fn(input, bytes.length);
    seconds.push((performance.now() - start) / 1000);
    module._free(output);
  }
  module._free(input);
  return seconds;
}

// Seconds of each run of the whole wrapper call: encoding, the export, decoding.
function wrapperSeconds(module, operation, request, runs) {
  const seconds = [];
  for (let i = 0; i < runs; ++i) {
    const start = performance.now();
    callText(module, operation, request);
    seconds.push((performance.now() - start) / 1000);
  }
  return seconds;
}

function specCorpus(bytes) {
  const spec = readFileSync(join(ROOT, 'bench/data/commonmark-spec.txt'), 'utf8');
  let text = '';
  while (text.length < bytes) text += spec;
  return text;
}

// A documentation set as the converter gets it: chapters in folders linking to each other.
function docsSet(text, files) {
  const share = Math.ceil(text.length / files);
  const documents = [];
  for (let i = 0, at = 0; i < files; ++i) {
    let end = i + 1 === files ? text.length : text.indexOf('\n\n', at + share);
    if (end < 0) end = text.length;
    const next = (i + 1) % files;
    documents.push({
      path: `part-${Math.floor(i / 10)}/chapter-${i}.md`,
      source: `# Chapter ${i}\n\nNext: [chapter ${next}](../part-${Math.floor(next / 10)}/chapter-${next}.md#overview).\n\n## Overview\n\n${text.slice(at, end)}\n`,
    });
    at = end;
  }
  return documents;
}

async function main() {
  const over = sizes();
  const driver = driverPath(['build/wasm', 'build-boundary', 'build-asan/wasm']);
  if (driver.includes('asan')) console.log(`  (native side is a sanitizer build: ${driver}; ratios overstate nothing but mean little)`);
  const [core, diagram] = await Promise.all([instantiate('pagewright-core'), instantiate('pagewright-diagram')]);

  const spec = specCorpus(1_000_000);
  const diagramsPage = readFileSync(join(ROOT, 'examples/diagrams.md'), 'utf8');
  const cases = [
    ['engine, spec text 1 MB', core, 'md_render', { source: spec, options: { maxNodes: 'Infinity' } }],
    ['engine, spec text, all extensions', core, 'md_render', { source: spec, extensions: ['mdFrontmatter', 'mdFootnotes', 'mdMath', 'mdSubsuper', 'mdHighlight', 'mdEmoji', 'mdToc', 'mdWikilinks', 'mdAdmonitions', 'mdMermaid'], options: { maxNodes: 'Infinity' } }],
    ['page build, 20 documents 1 MB', core, 'build_request', { documents: docsSet(spec, 20), options: { theme: 'auto' } }],
    ['diagrams, example page ×50', diagram, 'diagram_replace', { html: diagramBlocks(diagramsPage).repeat(50) }],
  ];
  console.log(`time, WebAssembly / native (median of ${RUNS}, same requests, same process run)`);
  let slow = false;
  for (const [label, module, operation, request] of cases) {
    const wasm = median(wasmSeconds(module, operation, request, RUNS));
    const [answer] = native([[operation, request]], { driver, runs: RUNS });
    const nat = median(JSON.parse(answer).seconds);
    const wrapper = median(wrapperSeconds(module, operation, request, RUNS));
    const ratio = wasm / nat;
    slow ||= ratio > RATIO_LIMIT;
    console.log(`  ${label.padEnd(36)} native ${(nat * 1e3).toFixed(1).padStart(7)} ms  wasm ${(wasm * 1e3).toFixed(1).padStart(7)} ms  ratio ${ratio.toFixed(2)}${ratio > RATIO_LIMIT ? '  OVER the 2x target' : ''}  (with the JS wrapper ${(wrapper * 1e3).toFixed(1)} ms)`);
  }
  if (over || slow) process.exitCode = 1;
}

function diagramBlocks(text) {
  return [...text.matchAll(/^```mermaid\n([\s\S]*?)^```$/gm)]
    .map((m) => `<div class="mermaid">${m[1].replaceAll('&', '&amp;').replaceAll('<', '&lt;')}</div>`).join('\n');
}

await main();
