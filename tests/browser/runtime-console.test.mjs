// Console capture, worker factory and start-up hook in Chromium, on pages hardened with the
// base tier and served under the app's real security policy.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { closeBrowser, ROOT } from './support/browser.mjs';
import { scenarios } from './support/scenario.mjs';

let site;
before(async () => { site = await scenarios(join(ROOT, 'web')); });
after(async () => {
  await site.close();
  await closeBrowser();
});

// The page's policy with in-memory worker scripts allowed, which the worker factory needs.
const BLOB_WORKERS = (policy) => policy.replace("worker-src 'self'", "worker-src 'self' blob:");

const IMPORTS = `import { applyBase } from '/sanity/base.js';
import { installConsoleCapture } from '/runtime/console_capture.js';
import { makeWorkerFactory } from '/runtime/worker_factory.js';
import { ModuleRuntime } from '/runtime/module_runtime.js';`;

// The page side of every worker test: hardened page, capture on, a registry with two records.
const SETUP = `
  applyBase();
  const ENV = { DEV: false, LOG: true };
  const log = installConsoleCapture(ENV);
  const runtime = new ModuleRuntime();
  runtime.register({ name: 'greeting', version: '1.0.0', type: 'app.text', factory() { return { greet: (n) => 'hello ' + n }; } });
  runtime.register({ name: 'shout', dependencies: ['greeting'], factory: (greeting) => ({ shout: (n) => greeting.greet(n).toUpperCase() }) });
  const createWorker = makeWorkerFactory({ ENV, runtime, log });
  // The first message the page's own listeners see, or the worker's error.
  const firstReply = (worker) => new Promise((done) => {
    worker.addEventListener('message', (e) => done({ data: e.data }));
    worker.addEventListener('error', (e) => { e.preventDefault(); done({ error: e.message }); });
  });`;

const logLines = (outcome) => outcome.console.filter((m) => m.type === 'log' || m.type === 'warning').map((m) => m.text);

test('console calls are captured and printed only in native mode, with the hardening warnings', async () => {
  const got = await site.run(`
    applyBase();
    const log = installConsoleCapture({ DEV: false, LOG: true });
    console.log('captured only', { n: 1 });
    try { window.eval('1'); } catch { /* refused */ }
    const answer = log.native(true);
    console.log('printed and captured');
    log.native(false);
    console.info('quiet again');
    const entries = log.get();
    return {
      answer,
      entries: entries.map((e) => [e.lvl, String(e.data[0])]),
      coarse: entries.every((e) => e.ts % 100 === 0),
      stack: entries[0].stack.includes('/scenario/'),
    };`, { imports: IMPORTS });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value.entries, [
    ['log', 'captured only'],
    ['warn', '[SECURITY] Blocked get on window.eval'],
    ['warn', '[SECURITY] Blocked call on window.eval'],
    ['log', 'printed and captured'],
    ['info', 'quiet again'],
  ]);
  assert.equal(got.value.answer, true);
  assert.equal(got.value.coarse, true);
  assert.equal(got.value.stack, true);
  assert.deepEqual(logLines(got), ['printed and captured']);
});

test('under the page policy a worker cannot start and leaves no address behind', async () => {
  const got = await site.run(`
    applyBase();
    const ENV = { DEV: false, LOG: true };
    const made = [];
    const released = [];
    const scope = {
      Blob, Worker,
      URL: {
        createObjectURL: (blob) => { const url = URL.createObjectURL(blob); made.push(url); return url; },
        revokeObjectURL: (url) => { released.push(url); URL.revokeObjectURL(url); },
      },
    };
    const createWorker = makeWorkerFactory({ ENV, runtime: new ModuleRuntime(), log: installConsoleCapture(ENV), scope });
    const worker = createWorker(() => postMessage('ran'));
    const outcome = await new Promise((done) => {
      worker.addEventListener('message', () => done('started'));
      worker.addEventListener('error', () => done('refused'));
    });
    return { outcome, made: made.length, releasedAll: released.length === 1 && released[0] === made[0] };`,
  { imports: IMPORTS });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value, { outcome: 'refused', made: 1, releasedAll: true });
});

test('a worker rebuilds the records it needs and sends its console to the page log', async () => {
  const got = await site.run(`${SETUP}
    let terminated = 0;
    const worker = createWorker((context) => {
      const cyclic = { big: 12n };
      cyclic.again = cyclic;
      console.warn('from the worker', cyclic, new Map([['k', 1]]));
      postMessage({ shout: context.libs.shout.shout(context.args[0]), libs: Object.keys(context.libs), process: context.process, args: context.args });
    }, { dependencies: ['shout'], args: ['ada', 2], terminate: () => { terminated++; } });
    const reply = await firstReply(worker);
    worker.terminate();
    worker.terminate();
    const fromWorker = log.get().filter((e) => e.data[0] === 'from the worker');
    return { reply, terminated, fromWorker: fromWorker.map((e) => ({ lvl: e.lvl, data: e.data })) };`,
  { imports: IMPORTS, policy: BLOB_WORKERS });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value.reply, { data: { shout: 'HELLO ADA', libs: ['shout'], process: {}, args: ['ada', 2] } });
  assert.equal(got.value.terminated, 1);
  assert.deepEqual(got.value.fromWorker, [{
    lvl: 'warn',
    data: ['from the worker', { big: '12n', again: '[Circular]' }, { __type: 'Map', value: [['k', 1]] }],
  }]);
  assert.deepEqual(logLines(got), [], 'nothing printed on either side');
});

test('a worker gets a custom context builder, and revoked globals are gone before it runs', async () => {
  const got = await site.run(`${SETUP}
    const custom = createWorker((context) => postMessage(context), {
      dependencies: ['greeting@1.0.0'],
      args: [{ deep: [1] }],
      // Written as a method on purpose: the worker gets its source text.
      workerFw(registry, names, args) { return { names, args, greeting: registry.resolve(names[0]).greet('x') }; },
    });
    const revoked = createWorker(() => postMessage([typeof fetch, typeof WebSocket, typeof postMessage]), { revoke: ['fetch', 'WebSocket'] });
    const stuck = createWorker(() => postMessage('ran'), { revoke: ['NaN'] });
    const replies = await Promise.all([custom, revoked, stuck].map(firstReply));
    for (const w of [custom, revoked, stuck]) w.terminate();
    return replies;`, { imports: IMPORTS, policy: BLOB_WORKERS });
  assert.equal(got.error, undefined);
  const [custom, revoked, stuck] = got.value;
  assert.deepEqual(custom, { data: { names: ['greeting@1.0.0'], args: [{ deep: [1] }], greeting: 'hello x' } });
  assert.deepEqual(revoked, { data: ['undefined', 'undefined', 'function'] });
  assert.match(stuck.error, /createWorker: could not revoke "NaN"/);
});

test('a lockdown worker runs its function locked down', async () => {
  const got = await site.run(`${SETUP}
    const worker = createWorker(() => {
      const attempt = (fn) => { try { fn(); return 'ran'; } catch (e) { return e.message; } };
      console.log('still logging');
      postMessage({
        module: attempt(() => new WebAssembly.Module(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]))),
        evaluator: attempt(() => (function () {}).constructor('return 1')),
        frozen: Object.isFrozen(Array.prototype) && Object.isFrozen(Object.getPrototypeOf(async function () {})),
      });
    }, { lockdown: true });
    const reply = await firstReply(worker);
    worker.terminate();
    return { reply, logged: log.get().some((e) => e.data[0] === 'still logging') };`,
  { imports: IMPORTS, policy: BLOB_WORKERS });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value, {
    reply: { data: { module: 'lockdown: evaluator removed', evaluator: 'lockdown: evaluator removed', frozen: true } },
    logged: true,
  });
});

test('the start-up hook runs loaded functions at once once interactive and complete ones at load', async () => {
  const got = await site.run(`
    const seen = [];
    const { loaded, complete } = createDomReady();
    await new Promise((done) => {
      complete(function (tag) { seen.push([tag, document.readyState, Object.keys(this).length]); done(); }, ['complete']);
      loaded(() => { throw new Error('a failing start-up step'); });
      loaded((tag) => seen.push([tag, document.readyState]), ['loaded']);
      seen.push(['after loaded', document.readyState]);
    });
    return seen;`, { imports: "import { createDomReady } from '/runtime/startup_hook.js';" });
  assert.equal(got.error, undefined);
  assert.deepEqual(got.value, [
    ['loaded', 'interactive'],
    ['after loaded', 'interactive'],
    ['complete', 'complete', 0],
  ]);
  assert.deepEqual(got.errors, []);
});
