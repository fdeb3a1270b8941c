// `./pw bench web`: in Chromium, how long the converter takes to rebuild the page and the
// preview when a 1 MB Markdown file joins ten ordinary documents already listed.
//
// The clock runs in the page. A hook installed before the page hardens itself (it takes the
// page's clock away) builds the File objects in advance, reads the clock right before it
// dispatches the drop, and reads it again when the preview's shadow root has been refilled with
// the new document's article (a MutationObserver: after the whole synchronous rebuild), then
// once more after the next frame has been rendered (animation frame, then a message: style,
// layout and paint of that frame done). The pass/fail figure is the latter, the one a person
// sees. Reading the file, the build in WebAssembly and the preview update all fall inside.
//
// Options: --runs=N (default 11, at least 9), --warmup=N (default 3), --profile (step timers
// and renderer metrics; also run by itself on a failure). PW_BENCH_RUNS sets the runs too.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT, tempDir } from '../tests/browser/support/browser.mjs';
import { serve } from '../tests/browser/support/server.mjs';

const LIMIT_MS = 150;
const BIG_BYTES = 1 << 20;

const arg = (name) => process.argv.slice(2).find((a) => a === `--${name}` || a.startsWith(`--${name}=`));
const numberArg = (name, fallback) => {
  const given = arg(name);
  return given && given.includes('=') ? Number(given.split('=')[1]) : fallback;
};
const RUNS = Math.max(9, numberArg('runs', Number(process.env.PW_BENCH_RUNS ?? 11)));
const WARM_UP = Math.max(1, numberArg('warmup', 3));
const PROFILE = !!arg('profile');

// ---- documents --------------------------------------------------------------------------

// A small seeded generator: the same documents on every run and machine.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const WORDS = ('the page builder reads each document and joins them into one file with a menu '
  + 'so that readers move between chapters without leaving it options such as theme width '
  + 'title language and the table of contents apply to every document while links between '
  + 'files become links inside the page a release note lists what changed since the last '
  + 'version and why the configuration keeps its defaults unless a value is set explicitly')
  .split(' ');
const NAMES = ['overview', 'install', 'quick-start', 'configuration', 'commands', 'api',
  'troubleshooting', 'faq', 'changelog', 'glossary'];
const TEN_SIZES = [5, 6.5, 8, 9.5, 11, 12.5, 14, 16, 18, 20].map((k) => k * 1000);
const TOPICS = ['Setup', 'Usage', 'Options', 'Examples', 'Limits', 'Errors', 'Details', 'Notes'];

function makeWriter(seed, others) {
  const rnd = random(seed);
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const words = (n) => Array.from({ length: n }, () => pick(WORDS)).join(' ');
  const sentence = () => {
    const text = words(8 + Math.floor(rnd() * 14));
    return text[0].toUpperCase() + text.slice(1) + '.';
  };
  const inline = () => {
    const r = rnd();
    if (r < 0.15) return ` See [${pick(TOPICS).toLowerCase()}](${pick(others)}.md#${pick(TOPICS).toLowerCase()}-${1 + Math.floor(rnd() * 3)}).`;
    if (r < 0.3) return ` Use \`--${pick(WORDS)}\` with **${pick(WORDS)}** or _${pick(WORDS)}_.`;
    return '';
  };
  const paragraph = () => Array.from({ length: 2 + Math.floor(rnd() * 4) }, () => sentence() + inline()).join(' ');
  const list = (ordered) => Array.from({ length: 3 + Math.floor(rnd() * 5) },
    (_, i) => `${ordered ? `${i + 1}.` : '-'} ${words(4 + Math.floor(rnd() * 8))}${inline()}`).join('\n');
  const table = () => {
    const cols = 3 + Math.floor(rnd() * 3);
    const row = () => `| ${Array.from({ length: cols }, () => words(1 + Math.floor(rnd() * 3))).join(' | ')} |`;
    return [row(), `|${' --- |'.repeat(cols)}`, ...Array.from({ length: 4 + Math.floor(rnd() * 6) }, row)].join('\n');
  };
  const code = () => {
    const lines = Array.from({ length: 4 + Math.floor(rnd() * 10) },
      (_, i) => `  const ${pick(WORDS)}${i} = ${pick(WORDS)}(${JSON.stringify(pick(WORDS))}, ${i}); // ${words(3)}`);
    return ['```js', `function ${pick(WORDS)}() {`, ...lines, '}', '```'].join('\n');
  };
  const quote = () => `> ${sentence()} ${sentence()}`;
  // One section: a heading that other documents link to (topic-n), then mixed blocks.
  const counts = {};
  return function section() {
    const topic = pick(TOPICS);
    counts[topic] = (counts[topic] ?? 0) + 1;
    const blocks = [`## ${topic} ${counts[topic]}`, paragraph()];
    for (let i = 0, n = 2 + Math.floor(rnd() * 4); i < n; i++) {
      const r = rnd();
      blocks.push(r < 0.3 ? paragraph() : r < 0.45 ? list(false) : r < 0.55 ? list(true)
        : r < 0.7 ? table() : r < 0.85 ? code() : r < 0.92 ? quote() : `### ${words(3)}\n\n${paragraph()}`);
    }
    return blocks.join('\n\n');
  };
}

function markdown(name, seed, bytes, others) {
  const section = makeWriter(seed, others);
  const parts = [`# ${name.replace(/-/g, ' ')}\n\n${'Back to the [overview](overview.md).'}`];
  let size = parts[0].length;
  while (size < bytes) {
    const next = section();
    parts.push(next);
    size += next.length + 2;
  }
  return parts.join('\n\n') + '\n';
}

// Ten documents of 5 to 20 KB linking to each other, and the 1 MB newcomer.
function corpus() {
  const ten = NAMES.map((name, i) => [`${name}.md`,
    markdown(name, 101 + i, TEN_SIZES[i], NAMES.filter((n) => n !== name))]);
  const big = ['reference.md', markdown('reference', 4242, BIG_BYTES, NAMES)];
  return { ten, big };
}

// ---- the page's hooks -------------------------------------------------------------------

// Runs in the page before its own scripts, so it keeps the clock and the platform functions the
// hardening later closes. Measurements go out as console messages.
const HOOKS = ({ profile }) => {
  const now = performance.now.bind(performance);
  // Marks for a trace of the run (profile only).
  const mark = profile ? performance.mark.bind(performance) : () => {};
  const frame = requestAnimationFrame.bind(window);
  const Observer = MutationObserver;
  const channel = new MessageChannel();
  let afterFrame = null;
  channel.port1.onmessage = () => { const f = afterFrame; afterFrame = null; if (f) f(); };

  // Step timers (profile only): each wrapped call is logged while a measurement runs.
  let log = null;
  if (profile) {
    const timed = (owner, name, label, sizeOf = () => 0) => {
      const original = owner[name];
      owner[name] = function (...args) {
        if (!log) return original.apply(this, args);
        const start = now();
        const result = original.apply(this, args);
        if (result && typeof result.then === 'function' && label === 'read') {
          return result.then((value) => { log.push([label, start, now(), sizeOf(args)]); return value; });
        }
        log.push([label, start, now(), sizeOf(args, result)]);
        return result;
      };
    };
    const length = (args) => (args[0] && (args[0].length ?? args[0].byteLength)) || 0;
    timed(Blob.prototype, 'arrayBuffer', 'read');
    timed(TextDecoder.prototype, 'decode', 'decode', length);
    timed(TextEncoder.prototype, 'encode', 'encode', length);
    timed(JSON, 'stringify', 'stringify', (args, text) => (text ? text.length : 0));
    timed(JSON, 'parse', 'parse', length);
    timed(DOMParser.prototype, 'parseFromString', 'parse html', length);
    timed(Document.prototype, 'adoptNode', 'adopt nodes');
    timed(CSSStyleSheet.prototype, 'replaceSync', 'style sheet', length);
    timed(DocumentFragment.prototype, 'replaceChildren', 'insert');
  }

  let staged = [];
  let runs = 0;
  let observer = null;

  // Through the console: a query from the driver would walk the whole preview on the page's
  // thread and could land inside the next measurement.
  const say = console.debug.bind(console);
  function report(fields) {
    runs += 1;
    say(`bench-result ${JSON.stringify({ run: runs, ...fields })}`);
  }

  // Arms the stop watch: the next refill of the preview ends it.
  function start(kind) {
    const root = document.querySelector('.pgw-preview').shadowRoot;
    observer?.disconnect();
    log = profile ? [] : null;
    mark('bench-start');
    const t0 = now();
    observer = new Observer(() => {
      const dom = now();
      observer.disconnect();
      observer = null;
      const steps = log;
      log = null;
      const articles = root.querySelectorAll('article.md-doc').length;
      frame(() => {
        afterFrame = () => {
          const painted = now();
          mark('bench-painted');
          report({
            kind, articles,
            dom: dom - t0, painted: painted - t0,
            steps: steps ? steps.map(([l, s, e, n]) => [l, s - t0, e - t0, n]) : [],
          });
        };
        channel.port2.postMessage(0);
      });
    });
    observer.observe(root, { childList: true });
  }

  document.addEventListener('DOMContentLoaded', () => {
    // The files arrive through a file input of the hook's own: real File objects, ready before
    // the clock starts.
    const stage = document.createElement('input');
    stage.type = 'file';
    stage.multiple = true;
    stage.id = 'bench-stage';
    stage.hidden = true;
    document.body.append(stage);
    stage.addEventListener('change', () => { staged = [...stage.files]; });
    // The drop itself, as converter tests make it, with the clock read right before.
    const go = document.createElement('textarea');
    go.id = 'bench-go';
    // Out of the way but fillable (the driver will not type into a hidden element).
    Object.assign(go.style, { position: 'fixed', bottom: '0', right: '0', width: '4px', height: '4px', opacity: '0' });
    document.body.append(go);
    go.addEventListener('input', () => {
      go.value = '';
      const transfer = new DataTransfer();
      for (const file of staged) transfer.items.add(file);
      const target = document.querySelector('.pgw-view');
      start('add');
      for (const type of ['dragenter', 'dragover', 'drop']) {
        target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
      }
    });
    // An option change: the clock starts before the converter's own listener runs.
    window.addEventListener('change', (event) => {
      if (event.target?.getAttribute?.('data-option') === 'toc') start('option');
    }, true);
  });
};

// ---- driving ----------------------------------------------------------------------------

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => `${x.toFixed(1)} ms`;
const kb = (n) => `${(n / 1024).toFixed(0)} KB`;

async function openApp(server, profile) {
  const context = await (await browser()).newContext({ locale: 'en-US', viewport: { width: 1280, height: 900 } });
  context.setDefaultTimeout(60000);
  await context.addInitScript(HOOKS, { profile });
  // No service worker: the files as they are now.
  await context.route('**/sw.js', (r) => r.fulfill({ status: 404, body: '' }));
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(`${server.url}/index.html`);
  await page.locator('#converter[data-sanity] section.pgw').waitFor();
  const results = [];
  const waiting = [];
  page.on('console', (message) => {
    const text = message.text();
    if (!text.startsWith('bench-result ')) return;
    results.push(JSON.parse(text.slice('bench-result '.length)));
    while (waiting.length && results.length) waiting.shift()(results.shift());
  });
  let seen = 0;
  const result = async (expectArticles) => {
    seen += 1;
    const got = results.length ? results.shift() : await new Promise((resolve) => waiting.push(resolve));
    if (got.run !== seen) throw new Error(`measurement ${got.run} came when ${seen} was expected`);
    if (got.articles !== expectArticles) {
      throw new Error(`the preview holds ${got.articles} articles, not ${expectArticles}${problems.length ? `: ${problems.join('; ')}` : ''}`);
    }
    return { ...got, steps: got.steps.map(([label, start, end, size]) => ({ label, start, end, size })) };
  };
  return { context, page, problems, result };
}

async function stageAndDrop(app, files) {
  await app.page.locator('#bench-stage').setInputFiles(files.map(([name, text]) =>
    ({ name, mimeType: 'text/markdown', buffer: Buffer.from(text, 'utf8') })));
  await app.page.locator('#bench-go').fill('1');
}

// Unticks and ticks the table of contents; the second rebuild builds the same page as before.
async function toggleToc(app, articles) {
  const toc = app.page.locator('[data-option="toc"]');
  await toc.click();
  await app.result(articles);
  await toc.click();
  return app.result(articles);
}

async function removeLast(app) {
  await app.page.locator('.pgw-files li').last().locator('[data-action="remove"]').click();
  await app.page.locator('.pgw-preview article.md-doc').nth(10).waitFor({ state: 'detached' });
}

async function cycle(app, big) {
  const ten = await toggleToc(app, 10);
  await stageAndDrop(app, [big]);
  const add = await app.result(11);
  const eleven = await toggleToc(app, 11);
  await removeLast(app);
  return { ten, add, eleven };
}

async function setUp(server, profile, docs) {
  const app = await openApp(server, profile);
  await stageAndDrop(app, docs.ten);
  await app.result(10);
  return app;
}

function spread(label, xs) {
  const sorted = [...xs].sort((a, b) => a - b);
  const q = (p) => sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
  console.log(`  ${label.padEnd(48)} median ${ms(median(xs)).padStart(9)}   min ${ms(sorted[0]).padStart(9)}   `
    + `p25–p75 ${ms(q(0.25))}–${ms(q(0.75))}   max ${ms(sorted.at(-1))}`);
}

// Where the time of one addition goes, from the step timers: each call into the core (request
// to JSON, to bytes, the WebAssembly export with the copies, the answer back), the file, the
// preview's steps, and what is left.
function breakdown(runs) {
  const perRun = runs.map(({ add }) => {
    const sums = {};
    const bump = (k, v) => { sums[k] = (sums[k] ?? 0) + v; };
    const calls = [];
    let call = null;
    let covered = 0;
    for (const s of add.steps) {
      const d = s.end - s.start;
      covered += d;
      if (s.label === 'stringify') {
        call = { json: d, encode: 0, wasm: 0, decode: 0, parse: 0, request: s.size, answer: 0, end: s.end, answered: false };
        calls.push(call);
      } else if (s.label === 'encode' && call) {
        Object.assign(call, { encode: d, end: s.end });
      } else if (s.label === 'decode' && call && !call.answered) {
        // From the request's bytes (or its JSON, when written straight into memory) to the answer.
        Object.assign(call, { wasm: s.start - call.end, decode: d, answer: s.size, answered: true });
        covered += call.wasm;
      } else if (s.label === 'parse' && call?.answered) {
        call.parse += d;
      } else if (s.label === 'decode') {
        bump('file: text decoded', d);
      } else if (s.label === 'read') {
        bump('file: read (Blob.arrayBuffer, from the call to its answer)', d);
      } else {
        bump(`preview: ${s.label}`, d);
      }
    }
    for (const c of calls) {
      bump('core: request to JSON text (JSON.stringify)', c.json);
      bump('core: JSON text to bytes (TextEncoder)', c.encode);
      bump('core: WebAssembly export, with the copies in and out', c.wasm);
      bump('core: answer bytes to text (TextDecoder)', c.decode);
      bump('core: answer parsed (JSON.parse)', c.parse);
    }
    bump('rest of the script (the converter\'s own code, task gaps)', add.dom - covered);
    bump('after the DOM: wait for the frame, style, layout, paint', add.painted - add.dom);
    return { sums, calls };
  });
  const keys = [...new Set(perRun.flatMap((r) => Object.keys(r.sums)))].sort();
  console.log(`where the time of one addition goes (profiled runs with step timers, medians of ${runs.length}):`);
  for (const k of keys) console.log(`  ${k.padEnd(62)} ${ms(median(perRun.map((r) => r.sums[k] ?? 0))).padStart(9)}`);
  console.log(`  total to the DOM ${ms(median(runs.map((r) => r.add.dom)))}, to the painted frame ${ms(median(runs.map((r) => r.add.painted)))}`);
  const n = Math.min(...perRun.map((r) => r.calls.length));
  console.log(`  the ${n} calls into the core, in order (medians; request bytes → answer bytes):`);
  for (let i = 0; i < n; i++) {
    const m = (k) => median(perRun.map((r) => r.calls[i][k]));
    console.log(`    #${i + 1} ${kb(m('request')).padStart(8)} → ${kb(m('answer')).padStart(8)}:  JSON ${ms(m('json'))}, `
      + `bytes ${ms(m('encode'))}, WebAssembly ${ms(m('wasm'))}, back ${ms(m('decode') + m('parse'))}`);
  }
}

// The page thread's work between the two marks of a traced addition, by kind.
const TRACED = [['ParseHTML', 'HTML parsed'], ['UpdateLayoutTree', 'style recalculated'], ['Layout', 'layout'],
  ['Paint', 'paint'], ['MajorGC', 'garbage collection'], ['MinorGC', 'garbage collection']];
function traced(file) {
  const events = JSON.parse(readFileSync(file, 'utf8')).traceEvents;
  const start = events.find((e) => e.name === 'bench-start');
  const end = events.findLast((e) => e.name === 'bench-painted');
  if (!start || !end) return;
  const sums = {};
  const open = {};
  const begun = {};
  for (const e of [...events].sort((a, b) => a.ts - b.ts)) {
    if (e.pid !== start.pid || e.tid !== start.tid || e.ts < start.ts || e.ts > end.ts) continue;
    const kind = TRACED.find(([name]) => name === e.name)?.[1];
    if (!kind) continue;
    let from; let to;
    if (e.ph === 'X') [from, to] = [e.ts, e.ts + e.dur];
    else if (e.ph === 'B') { (begun[e.name] ??= []).push(e.ts); continue; }
    else if (e.ph === 'E' && begun[e.name]?.length) [from, to] = [begun[e.name].pop(), e.ts];
    else continue;
    // Outermost events of a kind only (script nests in script).
    if ((open[kind] ?? 0) <= from) sums[kind] = (sums[kind] ?? 0) + (to - from) / 1000;
    open[kind] = Math.max(open[kind] ?? 0, to);
  }
  console.log(`  the page's thread in one traced addition (${ms((end.ts - start.ts) / 1000)} under tracing):`);
  for (const [k, v] of Object.entries(sums)) console.log(`    ${k.padEnd(60)} ${ms(v).padStart(9)}`);
}

async function profile(server, docs, big) {
  const app = await setUp(server, true, docs);
  for (let i = 0; i < WARM_UP; i++) await cycle(app, big);
  const runs = [];
  for (let i = 0; i < 7; i++) {
    await toggleToc(app, 10);
    await stageAndDrop(app, [big]);
    const add = await app.result(11);
    runs.push({ add });
    await removeLast(app);
  }
  // One more addition under Chromium's tracing, for what the page's thread did meanwhile.
  await toggleToc(app, 10);
  const trace = join(tempDir(), 'add.json');
  await (await browser()).startTracing(app.page, { path: trace, categories: ['devtools.timeline', 'blink.user_timing'] });
  await stageAndDrop(app, [big]);
  await app.result(11);
  await (await browser()).stopTracing();
  await removeLast(app);
  breakdown(runs);
  traced(trace);
  await app.context.close();
}

async function main() {
  const docs = corpus();
  const big = docs.big;
  const extra = {};
  try {
    readFileSync(join(ROOT, 'web/catalog.json'));
  } catch {
    extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };
  }
  const server = await serve(join(ROOT, 'web'), extra);
  try {
    const tenBytes = docs.ten.reduce((n, [, t]) => n + Buffer.byteLength(t), 0);
    const sizes = docs.ten.map(([, t]) => Buffer.byteLength(t));
    console.log(`Chromium ${(await browser()).version()}: ten documents, ${kb(tenBytes)} (${kb(Math.min(...sizes))} to ${kb(Math.max(...sizes))} each), `
      + `then ${big[0]} of ${(Buffer.byteLength(big[1]) / 1e6).toFixed(2)} MB added; ${WARM_UP} warm-up runs, ${RUNS} measured, one page`);
    const app = await setUp(server, false, docs);
    const notes = await app.page.locator('.pgw-notes summary').textContent();
    for (let i = 0; i < WARM_UP; i++) await cycle(app, big);
    const runs = [];
    for (let i = 0; i < RUNS; i++) runs.push(await cycle(app, big));
    if (app.problems.length) throw new Error(`the page reported: ${app.problems.join('; ')}`);
    await app.context.close();

    console.log(`times from the change to the preview updated (${notes.trim()} on the ten documents)`);
    spread('ten documents rebuilt (contents option toggled)', runs.map((r) => r.ten.painted));
    spread('1 MB added: article in the preview (DOM)', runs.map((r) => r.add.dom));
    spread('1 MB added: next frame painted', runs.map((r) => r.add.painted));
    spread('eleven documents rebuilt (contents option toggled)', runs.map((r) => r.eleven.painted));
    const add = median(runs.map((r) => r.add.painted));
    const ten = median(runs.map((r) => r.ten.painted));
    console.log(`  ratio, 1 MB added / ten rebuilt: ${(add / ten).toFixed(1)}x`);
    const pass = add <= LIMIT_MS;
    console.log(`1 MB added to 10 documents: median ${add.toFixed(1)} ms (limit ${LIMIT_MS} ms, `
      + `measured to the next painted frame) … ${pass ? 'PASS' : 'FAIL'}`);
    if (PROFILE || !pass) await profile(server, docs, big);
    if (!pass) process.exitCode = 1;
  } finally {
    await closeBrowser();
    await server.close();
  }
}

await main();
