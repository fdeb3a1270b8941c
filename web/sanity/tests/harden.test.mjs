import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runInNewContext } from 'node:vm';
import { harden } from '../lockdown.js';

// Graphs are built in a realm of their own: hardening reaches the built-in prototypes, and this
// realm's must stay usable for the test runner.
test('harden freezes everything reachable, through prototypes, symbols and accessors', () => {
  const { root, reached, calls } = runInNewContext(`
    const proto = { inherited: { deep: [] } };
    const root = Object.create(proto);
    const secret = Symbol('secret');
    const calls = { getter: 0 };
    const setter = () => {};
    const method = function () {};
    method.extra = { onFunction: {} };
    root.list = [{ a: 1 }, method];
    root[secret] = { hidden: {} };
    root.self = root;
    Object.defineProperty(root, 'computed', { get() { calls.getter++; return {}; }, set: setter });
    const getter = Object.getOwnPropertyDescriptor(root, 'computed').get;
    const reached = [root, proto, Object.prototype, proto.inherited, proto.inherited.deep, root.list,
      root.list[0], Array.prototype, method, Function.prototype, method.extra, method.extra.onFunction,
      method.prototype, root[secret], root[secret].hidden, getter, setter];
    ({ root, reached, calls });`);
  assert.equal(harden(root), root);
  assert.deepEqual(Array.from(reached).map((o, i) => (Object.isFrozen(o) ? -1 : i)).filter((i) => i >= 0), []);
  assert.equal(calls.getter, 0, 'getters are frozen, never called');
  assert.equal(Object.isFrozen(Object.prototype), false, 'nothing outside the graph');
});

test('harden passes primitives through and tolerates what cannot be frozen', () => {
  for (const value of [1, 'text', null, undefined, 2n, Symbol.iterator]) assert.equal(harden(value), value);
  const holder = runInNewContext('({ bytes: new Uint8Array([1, 2]), after: {} })');
  assert.doesNotThrow(() => harden(holder));
  assert.ok(Object.isFrozen(holder.after));
  assert.ok(Object.isFrozen(holder));
});
