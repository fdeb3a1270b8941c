import { test } from 'node:test';
import assert from 'node:assert/strict';
import { installConsoleCapture } from '../console_capture.js';
import { ModuleRuntime } from '../module_runtime.js';
import { makeWorkerFactory } from '../worker_factory.js';

// Stands in for the page's URL, Blob and Worker: records addresses and workers.
function fakeScope({ refuse = false } = {}) {
  const scope = { made: [], revoked: [], started: [], Blob };
  scope.URL = {
    createObjectURL(blob) { const url = `blob:test/${scope.made.length}`; scope.made.push({ url, blob }); return url; },
    revokeObjectURL(url) { scope.revoked.push(url); },
  };
  scope.Worker = class extends EventTarget {
    constructor(url, options) {
      super();
      if (refuse) throw new Error('refused by the security policy');
      Object.assign(this, { url, options, terminated: 0 });
      scope.started.push(this);
    }
    terminate() { this.terminated++; }
  };
  return scope;
}

function factory(scope, ENV = { LOG: true, DEV: false }) {
  const consoleScope = { console: { log() {}, warn() {} } };
  const log = installConsoleCapture(ENV, consoleScope);
  return { createWorker: makeWorkerFactory({ ENV, runtime: new ModuleRuntime(), log, scope }), log };
}

test('bad options are refused before anything is made', () => {
  const scope = fakeScope();
  const { createWorker } = factory(scope);
  const entry = () => {};
  const revokeError = { name: 'TypeError', message: 'createWorker: revoke must be an array of global names' };
  const cases = [
    [{ revoke: 'fetch' }, revokeError],
    [{ revoke: ['fetch', '1x'] }, revokeError],
    [{ revoke: ['a.b'] }, revokeError],
    [{ revoke: [42] }, revokeError],
    [{ lockdown: { url: '../sanity/lockdown.js' } }, { name: 'TypeError', message: 'createWorker: lockdown.url must be an absolute URL' }],
    [{ lockdown: {} }, { name: 'TypeError', message: 'createWorker: lockdown.url must be an absolute URL' }],
    [{ lockdown: 'yes' }, { message: 'createWorker: lockdown must be true, false or { url }' }],
    [{ lockdown: null }, { message: 'createWorker: lockdown must be true, false or { url }' }],
    [{ dependencies: ['missing'] }, { message: 'Module not found: missing' }],
  ];
  for (const [options, expected] of cases) {
    assert.throws(() => createWorker(entry, options), expected, JSON.stringify(options));
  }
  const relative = (() => { try { createWorker(entry, { lockdown: { url: 'x.js' } }); } catch (e) { return e; } })();
  assert.ok(relative.cause instanceof Error, 'the parse error is the cause');
  assert.deepEqual([scope.made, scope.started], [[], []]);
  assert.doesNotThrow(() => createWorker(entry, { revoke: ['$fetch', '_x9', 'WebSocket'] }));
});

test('a worker that cannot start leaves no address behind', () => {
  const refusing = fakeScope({ refuse: true });
  assert.throws(() => factory(refusing).createWorker(() => {}), { message: 'refused by the security policy' });
  assert.equal(refusing.made.length, 1);
  assert.deepEqual(refusing.revoked, [refusing.made[0].url]);

  // Refused later, by an error event (how a browser reports a policy refusal).
  const scope = fakeScope();
  const worker = factory(scope).createWorker(() => {});
  worker.dispatchEvent(new Event('error'));
  assert.deepEqual(scope.revoked, [worker.url]);
  worker.terminate();
  assert.deepEqual(scope.revoked, [worker.url], 'released once');
});

test('lockdown makes a module worker that imports the integrity tier', async () => {
  const scope = fakeScope();
  const { createWorker } = factory(scope);
  const cases = [
    [{}, undefined, null],
    [{ lockdown: false }, undefined, null],
    [{ lockdown: true }, { type: 'module' }, new URL('../../sanity/lockdown.js', import.meta.url).href],
    [{ lockdown: { url: 'https://example.test/l.js' } }, { type: 'module' }, 'https://example.test/l.js'],
  ];
  for (const [options, workerOptions, imported] of cases) {
    const worker = createWorker(() => {}, options);
    assert.deepEqual(worker.options, workerOptions);
    const text = await scope.made.at(-1).blob.text();
    assert.equal(scope.made.at(-1).blob.type, 'text/javascript');
    assert.equal(text.includes('import {'), imported !== null);
    if (imported) assert.ok(text.startsWith(`import { lockdown as __fwLockdown } from "${imported}";`));
  }
});

test('framework messages are withheld from the page and their log entries kept', () => {
  const scope = fakeScope();
  const { createWorker, log } = factory(scope);
  let terminated = 0;
  const worker = createWorker(() => {}, { terminate: () => terminated++ });
  const seen = [];
  worker.addEventListener('message', (e) => seen.push(e.data));
  const entry = { ts: 100, lvl: 'warn', data: ['from the worker'], stack: '' };
  const send = (data) => worker.dispatchEvent(new MessageEvent('message', { data }));
  send({ __fw: true, __type: 'log', msg: entry });
  send({ __fw: true, __type: 'other' });
  send({ __fw: 'yes', text: 'mine' });
  send('plain');
  assert.deepEqual(seen, [{ __fw: 'yes', text: 'mine' }, 'plain']);
  assert.deepEqual(log.get(), [entry]);

  worker.terminate();
  worker.terminate();
  assert.equal(terminated, 1);
  assert.equal(worker.terminated, 2);
  assert.deepEqual(scope.revoked, [worker.url]);
  send({ __fw: true, __type: 'log', msg: entry });
  assert.equal(seen.length, 3, 'after clean-up the page sees everything');
  assert.equal(log.get().length, 1);
});
