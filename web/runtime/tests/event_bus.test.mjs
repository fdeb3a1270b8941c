import { test } from 'node:test';
import assert from 'node:assert/strict';
import { eventBus } from '../event_bus.js';

const newBus = () => eventBus.factory.call({}).create();

test('topic and listener checks', () => {
  const bus = newBus();
  const fn = () => {};
  const cases = [
    [() => bus.on('', fn), TypeError, 'eventBus: topic must be a non-empty string'],
    [() => bus.emit(42), TypeError, 'eventBus: topic must be a non-empty string'],
    [() => bus.on('*', fn), Error, 'eventBus: global wildcard "*" is not allowed; use a namespaced pattern like "ns:*"'],
    [() => bus.emit('*'), Error, 'eventBus: global wildcard "*" is not allowed; use a namespaced pattern like "ns:*"'],
    [() => bus.on('files*', fn), Error, 'eventBus: invalid wildcard pattern "files*"; only "prefix:*" is allowed'],
    [() => bus.on('a:*:b', fn), Error, 'eventBus: invalid wildcard pattern "a:*:b"; only "prefix:*" is allowed'],
    [() => bus.on('*:*', fn), Error, 'eventBus: invalid wildcard pattern "*:*"; only "prefix:*" is allowed'],
    [() => bus.emit('files:*'), Error, 'eventBus: wildcards not allowed in emit/set/clear topic: files:*'],
    [() => bus.set('files:*', 1), Error, 'eventBus: wildcards not allowed in emit/set/clear topic: files:*'],
    [() => bus.clear('a:*'), Error, 'eventBus: wildcards not allowed in emit/set/clear topic: a:*'],
    [() => bus.on('files', 'nope'), TypeError, 'eventBus: listener must be a function'],
  ];
  for (const [run, type, message] of cases) assert.throws(run, (e) => e instanceof type && e.message === message, message);
  assert.deepEqual(bus.topics(), [], 'a refused call leaves nothing behind');
});

test('a pattern reaches the topics under its prefix only, after the exact listeners', () => {
  const bus = newBus();
  const got = [];
  bus.on('files:*', (p, t) => got.push(`pattern ${t} ${p}`));
  bus.on('files:added', (p, t) => got.push(`exact ${t} ${p}`));
  for (const t of ['files:added', 'files', 'filesx:added', 'files:', 'files:a:b']) bus.emit(t, 1);
  assert.deepEqual(got, ['exact files:added 1', 'pattern files:added 1', 'pattern files:a:b 1']);
});

test('unsubscribing, off, and a listener removed while the topic is being emitted', () => {
  const bus = newBus();
  const got = [];
  const b = () => got.push('b');
  const unA = bus.on('t', () => { got.push('a'); bus.off('t', b); });
  bus.on('t', b);
  bus.emit('t');
  assert.deepEqual(got, ['a', 'b'], 'each emit runs over a copy of the listener set');
  unA();
  unA();
  bus.emit('t');
  assert.deepEqual(got, ['a', 'b']);
  assert.deepEqual(bus.topics(), []);
});

test('a throwing listener is reported and the others still run', (t) => {
  const errors = t.mock.method(console, 'error', () => {});
  const bus = newBus();
  const got = [];
  bus.on('t', () => { throw new Error('boom'); });
  bus.on('t', (p) => got.push(p));
  bus.on('t:*', () => { throw new Error('pattern boom'); });
  bus.emit('t', 'x');
  bus.emit('t:y', 'z');
  assert.deepEqual(got, ['x']);
  assert.deepEqual(errors.mock.calls.map((c) => [c.arguments[0], c.arguments[1].message]),
    [['eventBus handler error:', 'boom'], ['eventBus handler error:', 'pattern boom']]);
});

test('sticky values are replayed to late listeners and forgotten by clear', (t) => {
  const errors = t.mock.method(console, 'error', () => {});
  const bus = newBus();
  const got = [];
  bus.set('theme', 'dark');
  bus.set('ns:a', 1);
  bus.set('ns:b', 2);
  bus.sticky('theme', (v) => got.push(`sticky ${v}`));
  bus.on('theme', (v) => got.push(`replay ${v}`), { replay: true });
  bus.on('theme', (v) => got.push(`plain ${v}`));
  bus.on('ns:*', (v, topic) => got.push(`${topic}=${v}`), { replay: true });
  bus.sticky('theme', () => { throw new Error('late'); });
  assert.deepEqual(got, ['sticky dark', 'replay dark', 'ns:a=1', 'ns:b=2']);
  assert.deepEqual(errors.mock.calls.map((c) => c.arguments[0]), ['eventBus sticky replay error:']);
  assert.deepEqual(bus.topics().sort(), ['ns:*', 'ns:a', 'ns:b', 'theme']);

  bus.clear('theme');
  got.length = 0;
  bus.sticky('theme', (v) => got.push(v));
  assert.deepEqual(got, []);
  bus.clear();
  bus.on('ns:*', (v) => got.push(v), { replay: true });
  assert.deepEqual(got, []);
});

test('a scope removes its own subscriptions only', (t) => {
  t.mock.method(console, 'error', () => {});
  const bus = newBus();
  const got = [];
  bus.on('t', () => got.push('outside'));
  const scope = bus.scope();
  scope.on('t', () => got.push('scoped'));
  scope.sticky('u', () => got.push('scoped u'));
  bus.emit('t');
  scope.dispose();
  bus.emit('t');
  bus.emit('u');
  assert.deepEqual(got, ['outside', 'scoped', 'outside']);
  assert.deepEqual(bus.topics(), ['t']);
});
