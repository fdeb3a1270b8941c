import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createDomReady } from '../startup_hook.js';

// A document whose ready state the test moves forward.
class FakeDocument extends EventTarget {
  constructor(readyState) {
    super();
    this.readyState = readyState;
    this.listening = 0;
  }
  addEventListener(type, fn) { this.listening++; super.addEventListener(type, fn); }
  removeEventListener(type, fn) { this.listening--; super.removeEventListener(type, fn); }
  moveTo(state) {
    this.readyState = state;
    this.dispatchEvent(new Event('readystatechange'));
  }
}

// Queues loaded(a), complete(c), loaded(b) on a document in `start`, then walks it through
// `path`; records what ran after each step.
test('functions run once their moment comes, loaded before complete', () => {
  const cases = [
    ['loading', ['interactive', 'complete'], { queued: [], interactive: ['a', 'b'], complete: ['a', 'b', 'c'] }],
    ['loading', ['complete'], { queued: [], complete: ['a', 'b', 'c'] }],
    ['interactive', ['complete'], { queued: ['a', 'b'], complete: ['a', 'b', 'c'] }],
    ['complete', [], { queued: ['a', 'c', 'b'] }],
  ];
  for (const [start, path, expected] of cases) {
    const doc = new FakeDocument(start);
    const { loaded, complete } = createDomReady(doc);
    const ran = [];
    const record = (name) => function () { ran.push(name); };
    loaded(record('a'));
    complete(record('c'));
    loaded(record('b'));
    const got = { queued: [...ran] };
    for (const state of path) {
      doc.moveTo(state);
      got[state] = [...ran];
    }
    assert.deepEqual(got, expected, `${start} → ${path.join(' → ')}`);
    assert.equal(doc.listening, 0, 'no listener left once complete');
  }
});

test('each function gets an empty receiver and its arguments; throwing and non-functions are ignored', () => {
  const doc = new FakeDocument('loading');
  const { loaded, complete } = createDomReady(doc);
  const calls = [];
  loaded(function (...args) { calls.push({ receiver: this, args }); }, [1, 'two']);
  loaded(() => { throw new Error('start-up failed'); });
  loaded('not a function');
  complete(null);
  complete(function () { calls.push({ receiver: this, args: [...arguments] }); }, 'not a list');
  assert.doesNotThrow(() => doc.moveTo('interactive'));
  assert.doesNotThrow(() => doc.moveTo('complete'));
  assert.deepEqual(calls, [{ receiver: {}, args: [1, 'two'] }, { receiver: {}, args: [] }]);
  const late = [];
  loaded(() => late.push('loaded'));
  complete(() => late.push('complete'));
  assert.deepEqual(late, ['loaded', 'complete'], 'after the moment, at once');
});
