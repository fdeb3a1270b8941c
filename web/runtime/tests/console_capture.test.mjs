import { test } from 'node:test';
import assert from 'node:assert/strict';
import { appendEntry, captureConsole, installConsoleCapture } from '../console_capture.js';

// A global object with a console that records what it would have printed.
function fakeScope() {
  const printed = [];
  const platform = { depth: 3 };
  for (const lvl of ['log', 'info', 'warn', 'error', 'debug']) {
    platform[lvl] = (...args) => { printed.push([lvl, ...args]); return `printed ${lvl}`; };
  }
  const posted = [];
  return { console: platform, platform, printed, posted, postMessage: (m) => posted.push(m) };
}

test('the buffer keeps the newest entries up to its length', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, false, false);
  for (let i = 0; i <= 1024; i++) scope.console.log(i);
  const entries = log.get();
  assert.equal(entries.length, 1024);
  assert.deepEqual([entries[0].data, entries[1023].data], [[1], [1024]]);
  const { ts, lvl, stack } = entries[0];
  assert.equal(typeof ts, 'number');
  assert.equal(lvl, 'log');
  assert.match(stack, /console_capture\.test\.mjs/);

  log.setLen(10);
  assert.equal(log.get().length, 1024, 'a shorter length applies from the next entry');
  scope.console.warn('next');
  assert.deepEqual(log.get().map((e) => e.data[0]), [1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023, 1024, 'next']);

  for (const refused of [0, 65537, '20', Number.NaN, undefined]) log.setLen(refused);
  scope.console.error('again');
  assert.equal(log.get().length, 10);
  log.setLen(65536);
  for (let i = 0; i < 20; i++) scope.console.info(i);
  assert.equal(log.get().length, 30);

  const copy = log.get();
  copy.length = 0;
  assert.equal(log.get().length, 30, 'get gives a copy');
  log.clear();
  assert.deepEqual(log.get(), []);
});

test('calls are captured silently until native mode, which prints and returns the platform result', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, false, false);
  assert.equal(scope.console.log('quiet'), undefined);
  assert.deepEqual(scope.printed, []);
  assert.equal(log.native(true), true);
  assert.equal(scope.console.log('loud', 2), 'printed log');
  assert.deepEqual(scope.printed, [['log', 'loud', 2]]);
  log.native(false);
  scope.console.log('quiet again');
  assert.equal(scope.printed.length, 1);
  assert.deepEqual(log.get().map((e) => e.data), [['quiet'], ['loud', 2], ['quiet again']]);
});

test('a development build prints each call followed by its stack lines', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, true, false);
  scope.console.warn('hello');
  const [printed] = scope.printed;
  const { stack } = log.get()[0];
  assert.deepEqual(printed, ['warn', 'hello', ...stack.split('\n')]);
  assert.ok(printed.length > 2 && printed.at(-1) !== '');
});

test('one subscriber at a time, which cannot break logging', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, false, false);
  assert.throws(() => log.subscribe('nope'), { name: 'TypeError', message: 'logger: fn must be a function' });
  const seen = [];
  const off = log.subscribe((entry) => seen.push(entry.data[0]));
  assert.throws(() => log.subscribe(() => {}), { message: 'logger: subscriber already registered' });
  scope.console.log('one');
  off();
  const offThrowing = log.subscribe(() => { throw new Error('subscriber bug'); });
  assert.doesNotThrow(() => scope.console.log('two'));
  off(); // a second call of the first remover must not remove the new subscriber
  assert.throws(() => log.subscribe(() => {}), { message: 'logger: subscriber already registered' });
  offThrowing();
  log.subscribe(() => {});
  assert.deepEqual(seen, ['one']);
  assert.deepEqual(log.get().map((e) => e.data[0]), ['one', 'two']);
});

test('the console slot is locked and its members cannot be replaced', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, false, false);
  const slot = Object.getOwnPropertyDescriptor(scope, 'console');
  assert.deepEqual([slot.writable, slot.enumerable, slot.configurable], [false, false, false]);
  assert.equal(scope.console.depth, 3, 'a member that is not a function reads through');
  assert.equal(scope.console.log, scope.console.log, 'methods keep their identity');
  scope.console.log = () => 'hijacked';
  assert.equal(scope.platform.log('x'), 'printed log', 'the platform console is untouched');
  scope.console.log('after');
  const entries = log.get();
  assert.deepEqual(entries.map((e) => [e.lvl, e.data[0]]), [['warn', 'Attempt to modify console'], ['log', 'after']]);
});

test('a second capture on the same console joins the first', () => {
  const scope = fakeScope();
  const first = captureConsole(scope, false, false).log;
  const proxy = scope.console;
  const second = captureConsole(scope, false, false).log;
  assert.equal(scope.console, proxy);
  scope.console.log('both');
  assert.deepEqual([first.get().length, second.get().length], [1, 1]);
  assert.equal(second.native(true), false, 'only the capture that installed the proxy prints');
  assert.equal(first.native(true), true);
});

test('without a replaceable console slot nothing is captured', () => {
  const scope = fakeScope();
  Object.defineProperty(scope, 'console', { value: scope.platform, writable: false, configurable: false });
  const { log } = captureConsole(scope, false, false);
  scope.console.log('x');
  assert.deepEqual(log.get(), []);
  assert.equal(log.native(true), false);
});

test('in a worker, entries are made storable and posted to the page', () => {
  const scope = fakeScope();
  const { log } = captureConsole(scope, false, true);
  const shared = { k: 1 };
  const cyclic = { name: 'c' };
  cyclic.self = cyclic;
  const error = new RangeError('bad');
  // [arguments, data that must be stored]
  const cases = [
    [[12n, Symbol('s'), function named() {}, () => {}], ['12n', 'Symbol(s)', '[Function named]', '[Function anonymous]']],
    [[error], [{ name: 'RangeError', message: 'bad', stack: error.stack }]],
    [[new Map([['a', 1]]), new Set([2, 3])], [{ __type: 'Map', value: [['a', 1]] }, { __type: 'Set', value: [2, 3] }]],
    [[cyclic, [shared, shared]], [{ name: 'c', self: '[Circular]' }, [{ k: 1 }, '[Circular]']]],
    [[{ toJSON() { throw new Error('no json'); } }], { __type: 'Unserializable', message: 'no json' }],
    [[{ toJSON() { throw new Error(); } }], { __type: 'Unserializable', message: 'serializeLog failed' }],
  ];
  for (const [args] of cases) scope.console.log(...args);
  assert.deepEqual(log.get().map((e) => e.data), cases.map(([, data]) => data));
  assert.equal(scope.posted.length, cases.length);
  assert.deepEqual(scope.posted[0], { __fw: true, __type: 'log', msg: log.get()[0] });
});

test('the environment capture follows the LOG flag and takes entries from elsewhere', () => {
  const off = fakeScope();
  const silent = installConsoleCapture({ LOG: false, DEV: false }, off);
  assert.equal(off.console, off.platform, 'nothing installed');
  assert.equal(silent.native(true), false);

  const on = fakeScope();
  const log = installConsoleCapture({ LOG: true, DEV: false }, on);
  appendEntry(log, { ts: 0, lvl: 'info', data: ['from a worker'], stack: '' });
  assert.deepEqual(log.get().map((e) => e.data[0]), ['from a worker']);
  assert.deepEqual(on.printed, []);
});
