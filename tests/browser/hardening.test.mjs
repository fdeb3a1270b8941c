// The realm hardening in Chromium under the app's real security policy: the base tier on a
// page, the integrity tier and the WebAssembly gate in a worker, and Emscripten's glue still
// working on a hardened page.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { closeBrowser, ROOT, tempDir } from './support/browser.mjs';
import { scenarios } from './support/scenario.mjs';

// A module that imports env.f and exports add(a, b) = a + b.
const ADD_WASM = [0, 97, 115, 109, 1, 0, 0, 0, 1, 7, 1, 96, 2, 127, 127, 1, 127, 2, 9, 1, 3, 101,
  110, 118, 1, 102, 0, 0, 3, 2, 1, 0, 7, 7, 1, 3, 97, 100, 100, 0, 1, 10, 9, 1, 7, 0, 32, 0, 32, 1,
  106, 11];
const ADD_IMPORTS = '{ env: { f: () => 0 } }';

const STEPS = ['freezePrototypes', 'window', 'document', 'Element.prototype', 'history',
  'performance', 'crypto', 'htmlRedirect', 'document.domain', 'wrapTimingFunctions',
  'blockJSONParsing', 'blockDangerousElements', 'disableDebugger', 'blockPerformanceAPIs',
  'blockMathRandom'];
const RELAXED_STEPS = [...STEPS.slice(0, 11), 'relax:allowJsonReplacer', ...STEPS.slice(11)];

let site;
before(async () => { site = await scenarios(join(ROOT, 'web')); });
after(async () => {
  await site.close();
  await closeBrowser();
});

const warnings = (outcome) => outcome.console.filter((m) => m.type === 'warning').map((m) => m.text);

test('the base tier applies every pass once and a second application changes nothing', async () => {
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    const first = applyBase();
    const eval1 = Object.getOwnPropertyDescriptor(window, 'eval');
    const second = applyBase();
    const eval2 = Object.getOwnPropertyDescriptor(window, 'eval');
    return { first, second, same: eval1.get === eval2.get && eval1.set === eval2.set };`);
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value.first, { applied: true, steps: STEPS, failures: [] });
  assert.deepEqual(got.value.second, { applied: false, reason: 'already-applied', steps: [], failures: [] });
  assert.equal(got.value.same, true);
});

test('refused uses throw "not allowed" and warn with the operation and target', async () => {
  // [label, code run after the tier; its value is recorded, or the error it throws]
  const cases = [
    ['call eval', `window.eval('1')`],
    ['set eval', `window.eval = () => 1`],
    ['Function', `Function('return 1')`],
    ['Reflect', `Reflect.ownKeys({})`],
    ['window.open', `window.open('/x')`],
    ['document.write', `document.write('<b>x</b>')`],
    ['document.implementation', `document.implementation.createHTMLDocument('x')`],
    ['Element.setHTML', `document.body.setHTML('<b>x</b>')`],
    ['Range fragment', `document.createRange().createContextualFragment('<b>x</b>')`],
    ['history', `history.pushState({}, '', '/elsewhere')`],
    ['performance.now', `performance.now()`],
    ['randomUUID', `crypto.randomUUID()`],
    ['getRandomValues', `crypto.getRandomValues(new Uint8Array(4)).length`],
    ['setTimeout text', `setTimeout('window.ran = 1', 0)`],
    ['setInterval text', `setInterval('window.ran = 1', 0)`],
    ['rAF text', `requestAnimationFrame('window.ran = 1')`],
    ['JSON.parse reviver', `JSON.parse('{"a":1}', (k, v) => v)`],
    ['JSON.stringify replacer', `JSON.stringify({ a: 1 }, (k, v) => v)`],
    ['JSON.stringify list', `JSON.stringify({ a: 1, b: 2 }, ['a'])`],
    ['JSON frozen', `JSON.parse = null`],
    ['Math.random', `Math.random()`],
    ['document.domain set', `document.domain = '127.0.0.1'`],
    ['document.domain get', `document.domain`],
    ['iframe src', `document.createElement('iframe').src = '/x'`],
    ['embed innerHTML', `document.createElement('embed').innerHTML = 'x'`],
    ['object data', `document.createElement('object').data = '/x'`],
    ['__proto__ set', `({}).__proto__ = {}`],
    ['__proto__ get', `({}).__proto__ === Object.prototype`],
    ['frozen prototype', `Array.prototype.extra = 1`],
    ['constructor', `Object.getOwnPropertyDescriptor(Date.prototype, 'constructor').writable`],
    ['debugger', `window.debugger()`],
    ['stack limit', `Error.stackTraceLimit`],
  ];
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    applyBase();
    const results = Object.create(null);
    ${cases.map(([label, code]) => `
    try { results[${JSON.stringify(label)}] = { value: (${code}) ?? null }; }
    catch (e) { results[${JSON.stringify(label)}] = { error: e.message }; }`).join('')}
    await new Promise((done) => setTimeout(done, 50));
    results.ran = window.ran ?? null;
    results.timerFunction = await new Promise((done) => setTimeout(() => done('ran'), 0));
    return results;`);
  assert.equal(got.error, undefined);
  const r = got.value;
  const refused = ['call eval', 'set eval', 'Function', 'window.open', 'document.write', 'Element.setHTML', 'Range fragment', 'history', 'performance.now',
    'randomUUID', 'setTimeout text', 'setInterval text', 'JSON.parse reviver',
    'JSON.stringify replacer', 'document.domain set', 'iframe src', 'embed innerHTML',
    'object data', '__proto__ set'];
  for (const label of refused) assert.deepEqual(r[label], { error: 'not allowed' }, label);
  // What is read in place of a blocked namespace is only a refusing function.
  for (const label of ['Reflect', 'document.implementation']) assert.match(r[label].error, /is not a function/, label);
  assert.deepEqual(r['Math.random'], { error: 'not allowed: use crypto.getRandomValues instead' });
  assert.match(r['JSON frozen'].error, /read.only/);
  assert.match(r['frozen prototype'].error, /not extensible/);
  const allowed = {
    getRandomValues: 4, 'rAF text': 0, 'JSON.stringify list': '{"a":1}',
    'document.domain get': '127.0.0.1', '__proto__ get': true, constructor: false,
    debugger: null, 'stack limit': 10, ran: null, timerFunction: 'ran',
  };
  for (const [label, value] of Object.entries(allowed)) {
    assert.deepEqual(r[label], label === 'ran' || label === 'timerFunction' ? value : { value }, label);
  }
  const warned = warnings(got);
  for (const expected of ['get on window.eval', 'call on window.eval', 'set on window.eval',
    'get on window.Function', 'get on document.write', 'get on Range.prototype.createContextualFragment',
    'string execution on window.setTimeout', 'string execution on window.requestAnimationFrame',
    'with reviver on JSON.parse', 'with replacer function on JSON.stringify', 'call on Math.random',
    'set on document.domain', 'set on iframe.src', 'set on embed.innerHTML', 'set on object.data',
    'set on prototype.__proto__', 'statement on debugger']) {
    assert.ok(warned.some((w) => w.startsWith(`[SECURITY] Blocked ${expected}`)), expected);
  }
  // The warning carries the stack of the refused use.
  assert.match(warned.find((w) => w.includes('call on Math.random')), /scenario\/\d+\.js/);
});

test('markup given to the HTML setters shows as text', async () => {
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    applyBase();
    const box = document.getElementById('box');
    box.innerHTML = '<b>bold</b> & <img src=x onerror=alert(1)>';
    const inner = { text: box.textContent, elements: box.querySelectorAll('*').length };
    box.textContent = '';
    box.insertAdjacentHTML('beforeend', '<i>x</i>');
    const adjacent = { text: box.textContent, elements: box.querySelectorAll('*').length };
    box.firstElementChild?.remove();
    const child = document.createElement('span');
    box.append(child);
    child.outerHTML = '<u>y</u>';
    const outer = { text: box.textContent, elements: box.querySelectorAll('*').length };
    return { inner, adjacent, outer, reads: box.innerHTML };`, { markup: '<div id="box"></div>' });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value.inner, { text: '<b>bold</b> & <img src=x onerror=alert(1)>', elements: 0 });
  assert.deepEqual(got.value.adjacent, { text: '<i>x</i>', elements: 0 });
  assert.deepEqual(got.value.outer, { text: '<i>x</i><u>y</u>', elements: 0 });
  assert.equal(got.value.reads, '&lt;i&gt;x&lt;/i&gt;&lt;u&gt;y&lt;/u&gt;');
});

test('the clock is coarsened to 100 ms', async () => {
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    applyBase();
    const samples = [];
    for (let i = 0; i < 5; i++) {
      samples.push(Date.now());
      await new Promise((done) => setTimeout(done, 37));
    }
    const d = Object.getOwnPropertyDescriptor(Date, 'now');
    return { samples, locked: !d.writable && !d.configurable, real: Math.abs(Date.now() - new Date().getTime()) < 200 };`);
  assert.equal(got.error, undefined);
  assert.ok(got.value.samples.every((t) => t % 100 === 0), String(got.value.samples));
  assert.equal(got.value.locked, true);
  assert.equal(got.value.real, true);
});

test('the JSON replacer option comes from the argument or a well-formed host global only', async () => {
  const define = (descriptor) => `Object.defineProperty(window, '__fwSanity', ${descriptor});`;
  const frozen = 'Object.freeze({ allowJsonReplacer: true })';
  // [label, classic script run before the page's modules, argument, replacer allowed, warning]
  const cases = [
    ['nothing', '', 'undefined', false, null],
    ['argument', '', '{ allowJsonReplacer: true }', true, null],
    ['argument not exactly true', '', '{ allowJsonReplacer: 1 }', false, null],
    ['host global', define(`{ value: ${frozen} }`), 'undefined', true, null],
    ['false argument keeps a valid global', define(`{ value: ${frozen} }`), '{ allowJsonReplacer: false }', true, null],
    ['accessor', define(`{ get: () => ${frozen} }`), 'undefined', false, 'accessor property'],
    ['writable', define(`{ value: ${frozen}, writable: true }`), 'undefined', false, 'writable'],
    ['configurable', define(`{ value: ${frozen}, configurable: true }`), 'undefined', false, 'configurable'],
    ['not an object', define(`{ value: true }`), 'undefined', false, 'value is not an object'],
    ['not frozen', define(`{ value: { allowJsonReplacer: true } }`), 'undefined', false, 'value is not frozen'],
    ['flag not true', define(`{ value: Object.freeze({ allowJsonReplacer: 'yes' }) }`), 'undefined', false, 'allowJsonReplacer is not true'],
    ['refused global, argument on', define(`{ value: true }`), '{ allowJsonReplacer: true }', true, 'value is not an object'],
  ];
  for (const [label, pre, argument, allowed, why] of cases) {
    const got = await site.run(`
      const { applyBase } = await import('/sanity/base.js');
      const report = applyBase(${argument});
      let replacer;
      try { replacer = JSON.stringify({ a: 1, b: 2 }, (k, v) => (k === 'b' ? undefined : v)); }
      catch (e) { replacer = e.message; }
      let reviver;
      try { reviver = JSON.parse('1', (k, v) => v); } catch (e) { reviver = e.message; }
      return { steps: report.steps, replacer, reviver };`, { pre });
    assert.equal(got.error, undefined, label);
    assert.deepEqual(got.value.steps, allowed ? RELAXED_STEPS : STEPS, label);
    assert.equal(got.value.replacer, allowed ? '{"a":1}' : 'not allowed', label);
    assert.equal(got.value.reviver, 'not allowed', label);
    const ignored = warnings(got).filter((w) => w.startsWith('[SECURITY] sanity option global'));
    assert.deepEqual(ignored, why ? [`[SECURITY] sanity option global __fwSanity ignored: ${why}`] : [], label);
  }
});

test('a slot that cannot be hardened is skipped, warned about and reported', async () => {
  const pre = `Object.defineProperty(window, 'alert', { value: () => 0, writable: false, configurable: false });
Object.defineProperty(Date, 'now', { value: Date.now, writable: false, configurable: false });`;
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    const report = applyBase();
    let stillBlocked;
    try { window.eval('1'); } catch (e) { stillBlocked = e.message; }
    return { report, stillBlocked };`, { pre });
  assert.equal(got.error, undefined);
  const { report } = got.value;
  assert.equal(report.applied, true);
  assert.deepEqual(report.steps, STEPS);
  assert.deepEqual(report.failures.map(({ step, target }) => ({ step, target })), [
    { step: 'window', target: 'window.alert' },
    { step: 'blockPerformanceAPIs', target: 'Date.now' },
  ]);
  assert.ok(report.failures.every((f) => f.message.length > 0));
  assert.equal(got.value.stillBlocked, 'not allowed');
  const warned = warnings(got);
  assert.ok(warned.some((w) => w.startsWith('Cannot block window.alert: ')));
  assert.ok(warned.some((w) => w.startsWith('Cannot modify Date.now: ')));
});

// The integrity tier runs in a worker of the page's own origin; the worker reports back.
async function inWorker(workerBody) {
  const id = Object.keys(site.extra).length;
  const path = `/scenario/worker-${id}.js`;
  site.extra[path] = {
    body: `const bytes = new Uint8Array(${JSON.stringify(ADD_WASM)});
const attempt = async (fn) => { try { return { value: await fn() }; } catch (e) { return { error: e.message, type: e.name }; } };
try { postMessage({ value: await (async () => {
${workerBody}
})() }); } catch (e) { postMessage({ error: e.message }); }`,
  };
  const got = await site.run(`
    const worker = new Worker('${path}', { type: 'module' });
    const reply = await new Promise((done, fail) => {
      worker.onmessage = (e) => done(e.data);
      worker.onerror = (e) => fail(new Error(e.message || 'worker failed'));
    });
    worker.terminate();
    if (reply.error) throw new Error(reply.error);
    return reply.value;`);
  assert.equal(got.error, undefined);
  return got.value;
}

test('lockdown removes every evaluator and compiling goes through the gate only', async () => {
  const r = await inWorker(`
    const gate = await import('/sanity/wasm-gate.js');
    const { lockdown } = await import('/sanity/lockdown.js');
    const armedBefore = gate.isArmed();
    const fetchBytesBefore = await attempt(() => gate.checkByteSource({ fetchBytes: () => bytes }));
    lockdown();
    const again = await attempt(() => lockdown());
    const cap = gate.issueCapability();
    const lookAlike = Object.freeze({ __brand: 'fw.wasm.capability' });
    const module = await gate.compile(cap, bytes);
    const { instance } = await gate.instantiate(cap, bytes, ${ADD_IMPORTS});
    return {
      armedBefore, fetchBytesBefore, again, armed: gate.isArmed(),
      syncModule: await attempt(() => new WebAssembly.Module(bytes)),
      syncInstance: await attempt(() => new WebAssembly.Instance(module, ${ADD_IMPORTS})),
      asyncCompile: await attempt(() => WebAssembly.compile(bytes)),
      asyncInstantiate: await attempt(() => WebAssembly.instantiate(bytes, ${ADD_IMPORTS})),
      streaming: await attempt(() => WebAssembly.instantiateStreaming(fetch('/x.wasm'))),
      eval: await attempt(() => eval('1')),
      Function: await attempt(() => Function('return 1')),
      kinds: await Promise.all([function () {}, function* () {}, async function () {}, async function* () {}]
        .map((f) => attempt(() => f.constructor('return 1')))),
      lookAlike: await attempt(() => gate.compile(lookAlike, bytes)),
      moduleImports: gate.moduleImports(cap, module),
      add: instance.exports.add(2, 40),
      validate: WebAssembly.validate(bytes),
      memory: new WebAssembly.Memory({ initial: 1 }).buffer.byteLength,
      fetchBytes: await attempt(() => gate.checkByteSource({ fetchBytes: () => bytes })),
      plainOptions: await attempt(() => gate.checkByteSource({ url: '/core.wasm' })),
    };`);
  const removed = { error: 'lockdown: evaluator removed', type: 'TypeError' };
  assert.equal(r.armedBefore, false);
  assert.deepEqual(r.fetchBytesBefore, {}, 'the seam is open before arming');
  assert.deepEqual(r.again, {});
  assert.equal(r.armed, true);
  for (const key of ['syncModule', 'syncInstance', 'asyncCompile', 'asyncInstantiate', 'streaming', 'eval', 'Function']) {
    assert.deepEqual(r[key], removed, key);
  }
  assert.deepEqual(r.kinds, [removed, removed, removed, removed]);
  assert.deepEqual(r.lookAlike, { error: 'lockdown: WebAssembly compilation requires the fw wasm capability', type: 'TypeError' });
  assert.deepEqual(r.moduleImports, [{ module: 'env', name: 'f', kind: 'function' }]);
  assert.equal(r.add, 42);
  assert.equal(r.validate, true);
  assert.equal(r.memory, 65536);
  assert.match(r.fetchBytes.error, /^lockdown: wasmRuntime opts\.fetchBytes is neutralised under lockdown/);
  assert.deepEqual(r.plainOptions, {});
});

test('lockdown deep-freezes the standard built-ins, named and nameless', async () => {
  const r = await inWorker(`
    const { lockdown } = await import('/sanity/lockdown.js');
    const before = Object.isFrozen(Array.prototype);
    lockdown();
    const gen = Object.getPrototypeOf(function* () {});
    const agen = Object.getPrototypeOf(async function* () {});
    const roots = {
      'Object': Object, 'Array.prototype': Array.prototype, 'Array.prototype.map': Array.prototype.map,
      'Promise.prototype': Promise.prototype, 'Map.prototype': Map.prototype, 'JSON': JSON, 'Math': Math,
      'Reflect': Reflect, 'Uint8Array.prototype': Uint8Array.prototype,
      '%TypedArray%': Object.getPrototypeOf(Uint8Array), '%TypedArray%.prototype': Object.getPrototypeOf(Uint8Array.prototype),
      '%ArrayIteratorPrototype%': Object.getPrototypeOf([][Symbol.iterator]()),
      '%IteratorPrototype%': Object.getPrototypeOf(Object.getPrototypeOf([][Symbol.iterator]())),
      '%GeneratorFunction.prototype%': gen, '%GeneratorPrototype%': gen.prototype,
      '%AsyncGeneratorPrototype%': agen.prototype, '%AsyncIteratorPrototype%': Object.getPrototypeOf(agen.prototype),
      '%AsyncFunction.prototype%': Object.getPrototypeOf(async function () {}),
      'AggregateError.prototype': AggregateError.prototype,
      // The global Function is the shim now; the real prototype is reached through a function.
      'Function.prototype': Object.getPrototypeOf(function () {}),
      'thrower': Object.getOwnPropertyDescriptor(Object.getPrototypeOf(function () {}), 'caller').get,
    };
    const thawed = Object.entries(roots).filter(([, v]) => !Object.isFrozen(v)).map(([k]) => k);
    const assign = await attempt(() => { 'use strict'; Array.prototype.extra = 1; });
    const own = { made: 1 };
    return { before, thawed, assign: assign.type, ownStillOpen: !Object.isFrozen(own) && (own.x = 2) === 2 };`);
  assert.equal(r.before, false);
  assert.deepEqual(r.thawed, []);
  assert.equal(r.assign, 'TypeError');
  assert.equal(r.ownStillOpen, true);
});

test('the gate refuses to work before it is set up, and lockdown fails loudly when it cannot poison', async () => {
  const r = await inWorker(`
    const gate = await import('/sanity/wasm-gate.js');
    const cap = gate.issueCapability();
    const early = {
      compile: await attempt(() => gate.compile(cap, bytes)),
      poison: await attempt(() => gate.poisonSyncConstructors(() => {})),
    };
    Object.freeze(WebAssembly);
    const { lockdown } = await import('/sanity/lockdown.js');
    const locked = await attempt(() => lockdown());
    return { early, locked, capabilityFrozen: Object.isFrozen(cap) && cap.__brand };`);
  assert.deepEqual(r.early.compile, { error: 'lockdown: wasm gate not initialised', type: 'Error' });
  assert.deepEqual(r.early.poison, { error: 'lockdown: wasm gate must capture the real evaluators before poisoning', type: 'TypeError' });
  assert.equal(r.locked.error, 'lockdown: wasm gate failed to poison WebAssembly.Module (namespace already hardened?) — the synchronous compile path is OPEN');
  assert.equal(r.capabilityFrozen, 'fw.wasm.capability');
});

test('lockdown on a page also applies the base tier', async () => {
  const got = await site.run(`
    const { lockdown } = await import('/sanity/lockdown.js');
    const { applyBase } = await import('/sanity/base.js');
    lockdown();
    const box = document.getElementById('box');
    box.innerHTML = '<b>x</b>';
    return { again: applyBase().reason, elements: box.children.length, frozen: Object.isFrozen(Promise.prototype) };`,
  { markup: '<div id="box"></div>' });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value, { again: 'already-applied', elements: 0, frozen: true });
  assert.deepEqual(warnings(got).filter((w) => w.startsWith('lockdown:')), []);
});

// Emscripten's glue with the flags of the project's WebAssembly build, on a page where the base
// tier was applied first. Built here from a few lines of C++ when em++ is on the machine.
const EMXX = ['/usr/bin/em++', '/usr/lib/emscripten/em++'].find((p) => existsSync(p));
test('Emscripten glue loads and runs on a hardened page', { skip: !EMXX && 'em++ is not installed' }, async () => {
  const dir = tempDir();
  writeFileSync(join(dir, 'probe.cpp'), `#include <stdexcept>
#include <string>
extern "C" __attribute__((used)) const char* probe(const char* in) {
  static std::string out;
  try {
    std::string text(in);
    if (text.empty()) throw std::runtime_error("empty input");
    out = "{\\"echo\\":\\"" + text + "\\",\\"size\\":" + std::to_string(text.size()) + "}";
  } catch (const std::exception& e) {
    out = std::string("{\\"error\\":\\"") + e.what() + "\\"}";
  }
  return out.c_str();
}
`);
  const build = spawnSync(EMXX, ['-O2', 'probe.cpp', '-o', 'probe.mjs', '-sEXPORT_ES6=1', '-sMODULARIZE=1',
    '-sENVIRONMENT=web', '-sALLOW_MEMORY_GROWTH=1', '-sFILESYSTEM=0', '-sDYNAMIC_EXECUTION=0',
    '-sTEXTDECODER=2', '-fwasm-exceptions', '-sEXPORTED_FUNCTIONS=_probe,_malloc,_free',
    '-sEXPORTED_RUNTIME_METHODS=stringToUTF8,UTF8ToString,lengthBytesUTF8'],
  { cwd: dir, encoding: 'utf8', env: { ...process.env, NODE_PATH: '/usr/share/nodejs' } });
  assert.equal(build.status, 0, build.stderr);
  site.extra['/glue/probe.mjs'] = { body: readFileSync(join(dir, 'probe.mjs')), type: 'text/javascript' };
  site.extra['/glue/probe.wasm'] = { body: readFileSync(join(dir, 'probe.wasm')), type: 'application/wasm' };
  const got = await site.run(`
    const { applyBase } = await import('/sanity/base.js');
    const report = applyBase();
    const { default: factory } = await import('/glue/probe.mjs');
    const mod = await factory();
    const call = (text) => {
      const size = mod.lengthBytesUTF8(text) + 1;
      const at = mod._malloc(size);
      mod.stringToUTF8(text, at, size);
      const out = JSON.parse(mod.UTF8ToString(mod._probe(at)));
      mod._free(at);
      return out;
    };
    // Enough to make the memory grow.
    const big = 'é'.repeat(1 << 20);
    return { applied: report.applied, small: call('héllo'), thrown: call(''), big: call(big).size };`);
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value, {
    applied: true, small: { echo: 'héllo', size: 6 }, thrown: { error: 'empty input' }, big: 2 << 20,
  });
  assert.deepEqual(got.errors, []);
  assert.deepEqual(warnings(got).filter((w) => w.startsWith('[SECURITY]')), []);
});
