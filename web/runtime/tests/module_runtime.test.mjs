import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { ModuleRuntime, compareVersions, splitKey, runtimeSource } from '../module_runtime.js';

const RUNTIME_URL = new URL('../module_runtime.js', import.meta.url).href;

// A record whose factory returns a fresh object naming what it was built from.
function rec(name, fields = {}) {
  return {
    name,
    factory(...deps) { return { name, version: fields.version, deps, self: this }; },
    ...fields,
  };
}
const latestOf = (rt, name) => rt.snapshot({ name }).find((e) => e.latest)?.version;
const cachedKeys = (rt) => rt.snapshot().filter((e) => e.instantiated).map((e) => `${e.name}@${e.version}`);

test('version order', () => {
  const below = [
    ['1.0.0', '2.0.0-beta.2'],
    ['2.0.0-beta.2', '2.0.0-beta.10'],
    ['2.0.0-1', '2.0.0-alpha'],
    ['2.0.0-beta.10', '2.0.0'],
    ['1.0.0-alpha', '1.0.0-alpha.1'],
    ['1.0.0-alpha.beta', '1.0.0-beta'],
    ['1.0.0-Z', '1.0.0-a'],
    ['1.9.0', '1.10.0'],
    ['0.0.9', '0.1.0'],
    ['1.0.0-99999999999999999998', '1.0.0-99999999999999999999'],
    ['99999999999999999998.0.0', '99999999999999999999.0.0'],
    ['1.0.0-rc-1', '1.0.0-rc-2'],
    ['1.0.0-9', '1.0.0-10'],
  ];
  for (const [a, b] of below) {
    assert.ok(compareVersions(a, b) < 0, `${a} < ${b}`);
    assert.ok(compareVersions(b, a) > 0, `${b} > ${a}`);
  }
  const equal = [
    ['1.0.0', '1.0.0'],
    ['1.0.0+build.1', '1.0.0+build.2'],
    ['1.0.0-rc.1+a', '1.0.0-rc.1'],
    ['1.0.0-01', '1.0.0-1'],
    ['1.0', '1.0.0'],
    ['x.1.0', '0.1.0'],
    ['1.2.3.4', '1.2.3'],
  ];
  for (const [a, b] of equal) assert.equal(compareVersions(a, b), 0, `${a} = ${b}`);
});

test('the latest version follows the version order, whatever the order of registration', () => {
  const rt = new ModuleRuntime();
  rt.register(rec('m', { version: '1.0.0' })).register(rec('m', { version: '2.0.0-beta.2' }));
  rt.register(rec('m', { version: '1.5.0' }));
  assert.equal(latestOf(rt, 'm'), '2.0.0-beta.2');
  assert.equal(rt.resolve('m').version, '2.0.0-beta.2');
  rt.register(rec('m', { version: '2.0.0' }));
  assert.equal(latestOf(rt, 'm'), '2.0.0');
  assert.deepEqual(rt.snapshot({ name: 'm' }).map((e) => e.version), ['1.0.0', '2.0.0-beta.2', '1.5.0', '2.0.0']);
  // Versions that differ only in build data rank equal: the later one takes over.
  rt.register(rec('m', { version: '2.0.0+b' }));
  assert.equal(latestOf(rt, 'm'), '2.0.0+b');
  rt.register(rec('m', { version: '2.0.0+a' }));
  assert.equal(latestOf(rt, 'm'), '2.0.0+a');
});

test('records are checked before they are stored', () => {
  const factory = () => ({});
  const refused = [
    [undefined, 'Invalid module definition'],
    [null, 'Invalid module definition'],
    ['m', 'Invalid module definition'],
    [{ factory }, 'Invalid module definition'],
    [{ name: '', factory }, 'Invalid module definition'],
    [{ name: 'm' }, 'Invalid module definition'],
    [{ name: 'm', factory: 'function () {}' }, 'Invalid module definition'],
    [{ name: 'm', factory, version: '01.0.0' }, 'Invalid version "01.0.0" for module "m"'],
    [{ name: 'm', factory, version: '1.0' }, 'Invalid version "1.0" for module "m"'],
    [{ name: 'm', factory, version: 'v1.0.0' }, 'Invalid version "v1.0.0" for module "m"'],
    [{ name: 'm', factory, version: '1.0.0-' }, 'Invalid version "1.0.0-" for module "m"'],
    [{ name: 'm', factory, version: 1 }, 'Invalid version "1" for module "m"'],
    [{ name: 'm', factory, type: 'fw.Dom' }, 'Invalid type "fw.Dom" for module "m"'],
    [{ name: 'm', factory, type: 'web.dom' }, 'Invalid type "web.dom" for module "m"'],
    [{ name: 'm', factory, type: 'fw' }, 'Invalid type "fw" for module "m"'],
  ];
  for (const [record, message] of refused) {
    const rt = new ModuleRuntime();
    assert.throws(() => rt.register(record), (e) => e.constructor === Error && e.message === message, message);
    assert.deepEqual(rt.snapshot(), []);
  }

  const rt = new ModuleRuntime();
  rt.registerAll([
    { name: 'plain', factory },
    { name: 'typed', factory, type: 'fw.dom.x', version: '1.0.0-rc.1+b.7' },
    { name: 'lib', factory, type: 'lib.graphic.diagram', version: '0.1.0' },
  ]);
  assert.deepEqual(rt.snapshot().map((e) => [e.name, e.version, e.type]), [
    ['plain', '0.0.0', null],
    ['typed', '1.0.0-rc.1+b.7', 'fw.dom.x'],
    ['lib', '0.1.0', 'lib.graphic.diagram'],
  ]);
});

test('a list with one bad record registers none of them', () => {
  const rt = new ModuleRuntime();
  assert.throws(() => rt.registerAll([rec('a'), rec('b', { version: 'x' }), rec('c')]), /Invalid version "x" for module "b"/);
  assert.deepEqual(rt.snapshot(), []);
});

test('keys split at the last at sign unless it opens the text', () => {
  const cases = [
    ['a', { name: 'a', version: null }],
    ['a@1.0.0', { name: 'a', version: '1.0.0' }],
    ['@scope/x', { name: '@scope/x', version: null }],
    ['@scope/x@2.0.0', { name: '@scope/x', version: '2.0.0' }],
    ['a@b@1.0.0', { name: 'a@b', version: '1.0.0' }],
  ];
  for (const [key, parts] of cases) assert.deepEqual(splitKey(key), parts, key);

  const rt = new ModuleRuntime().register(rec('@scope/x', { version: '2.0.0' }));
  assert.equal(rt.resolve('@scope/x').name, '@scope/x');
  assert.equal(rt.resolve('@scope/x@2.0.0'), rt.resolve('@scope/x'));
});

test('resolve builds once per registry and version, dependencies first and in order', () => {
  const calls = [];
  const rt = new ModuleRuntime().registerAll([
    { name: 'b', factory() { calls.push('b'); return 'B'; } },
    { name: 'c', factory() { calls.push('c'); return 'C'; } },
    { name: 'a', dependencies: ['c', 'b'], factory(...deps) { calls.push('a'); return { deps, self: this }; } },
  ]);
  assert.deepEqual(calls, [], 'nothing is built at registration');
  const a = rt.resolve('a');
  assert.deepEqual(calls, ['c', 'b', 'a']);
  assert.deepEqual(a.deps, ['C', 'B']);
  assert.deepEqual(Object.getOwnPropertyNames(a.self), []);
  assert.equal(Object.getPrototypeOf(a.self), Object.prototype);
  assert.equal(rt.resolve('a'), a);
  assert.equal(rt.resolve('b'), 'B');
  assert.deepEqual(calls, ['c', 'b', 'a']);

  // A module whose factory gives undefined is still built only once.
  let count = 0;
  rt.register({ name: 'void', factory() { count++; } });
  rt.resolve('void');
  rt.resolve('void');
  assert.equal(count, 1);
});

test('isolation builds the whole tree afresh and caches nothing', () => {
  let built = 0;
  const rt = new ModuleRuntime().registerAll([
    { name: 'leaf', factory() { built++; return {}; } },
    { name: 'mid', dependencies: ['leaf'], factory(leaf) { built++; return { leaf }; } },
    { name: 'top', dependencies: ['leaf', 'mid'], factory(leaf, mid) { built++; return { leaf, mid }; } },
  ]);
  const one = rt.resolve('top', { isolation: true });
  const two = rt.resolve('top', { isolation: true });
  assert.notEqual(one, two);
  assert.notEqual(one.leaf, two.leaf);
  assert.notEqual(one.leaf, one.mid.leaf, 'even within one call');
  assert.equal(built, 8);
  assert.deepEqual(cachedKeys(rt), []);
  // An isolated call also ignores what is already cached.
  const shared = rt.resolve('top');
  assert.notEqual(rt.resolve('top', { isolation: true }), shared);
});

test('a supplied instance map is the cache instead of the registry\'s own', () => {
  const rt = new ModuleRuntime().registerAll([
    rec('leaf', { version: '1.0.0' }),
    rec('top', { version: '2.0.0', dependencies: ['leaf'] }),
  ]);
  const map = new Map();
  const top = rt.resolve('top', { instances: map });
  assert.deepEqual([...map.keys()], ['leaf@1.0.0', 'top@2.0.0']);
  assert.equal(rt.resolve('top', { instances: map }), top);
  assert.deepEqual(cachedKeys(rt), []);
  assert.notEqual(rt.resolve('top'), top);

  // A plain record works too, and a preset entry is used as it is.
  const record = { 'leaf@1.0.0': 'preset' };
  assert.deepEqual(rt.resolve('top', { instances: record }).deps, ['preset']);
  assert.deepEqual(Object.keys(record), ['leaf@1.0.0', 'top@2.0.0']);
});

test('versions are built separately; an unversioned dependency takes its own latest', () => {
  const rt = new ModuleRuntime().registerAll([
    rec('dep', { version: '1.0.0' }),
    rec('dep', { version: '3.0.0' }),
    rec('m', { version: '1.0.0', dependencies: ['dep'] }),
    rec('m', { version: '2.0.0', dependencies: ['dep@1.0.0'] }),
  ]);
  const old = rt.resolve('m@1.0.0');
  assert.equal(old.version, '1.0.0');
  assert.equal(old.deps[0].version, '3.0.0');
  assert.equal(rt.resolve('m', { version: '1.0.0' }), old);
  const latest = rt.resolve('m');
  assert.equal(latest.version, '2.0.0');
  assert.equal(latest.deps[0].version, '1.0.0');
  // The key's version wins over the options' one.
  assert.equal(rt.resolve('m@2.0.0', { version: '1.0.0' }), latest);
  assert.deepEqual(cachedKeys(rt).sort(), ['dep@1.0.0', 'dep@3.0.0', 'm@1.0.0', 'm@2.0.0']);
});

test('resolve names what it cannot find', () => {
  const rt = new ModuleRuntime().registerAll([
    rec('m', { version: '1.0.0' }),
    rec('broken', { dependencies: ['m@9.9.9'] }),
  ]);
  const cases = [
    [() => rt.resolve('nope'), 'Module not found: nope'],
    [() => rt.resolve('nope@1.0.0'), 'Module not found: nope'],
    [() => rt.resolve('m@2.0.0'), 'Module not found: m@2.0.0'],
    [() => rt.resolve('m', { version: '2.0.0' }), 'Module not found: m@2.0.0'],
    [() => rt.resolve('broken'), 'Module not found: m@9.9.9'],
    [() => rt.resolveAll(['m', 'nope']), 'Module not found: nope'],
  ];
  for (const [call, message] of cases) assert.throws(call, { message });
});

test('a factory error passes through and caches nothing that waited on it', () => {
  const boom = new TypeError('boom');
  let fail = true;
  const rt = new ModuleRuntime().registerAll([
    rec('ok'),
    { name: 'bad', dependencies: ['ok'], factory() { if (fail) throw boom; return 'fixed'; } },
    rec('top', { dependencies: ['bad'] }),
  ]);
  assert.throws(() => rt.resolve('top'), (e) => e === boom);
  assert.deepEqual(cachedKeys(rt), ['ok@0.0.0']);
  fail = false;
  assert.deepEqual(rt.resolve('top').deps, ['fixed']);
});

test('a dependency cycle is an error, not endless recursion', () => {
  const rt = new ModuleRuntime().registerAll([
    rec('a', { dependencies: ['b'] }),
    rec('b', { dependencies: ['c'] }),
    rec('c', { dependencies: ['a'] }),
    rec('self', { dependencies: ['self'] }),
  ]);
  assert.throws(() => rt.resolve('a'), { message: 'Circular module dependency: a@0.0.0 -> b@0.0.0 -> c@0.0.0 -> a@0.0.0' });
  assert.throws(() => rt.resolve('self', { isolation: true }), /Circular module dependency/);
  assert.deepEqual(cachedKeys(rt), []);
});

test('resolveAll maps each given string to its module', () => {
  const rt = new ModuleRuntime().registerAll([rec('a', { version: '1.0.0' }), rec('toString')]);
  const all = rt.resolveAll(['a', 'a@1.0.0', 'toString']);
  assert.deepEqual(Object.keys(all), ['a', 'a@1.0.0', 'toString']);
  assert.equal(all.a, all['a@1.0.0']);
  assert.equal(all.toString.name, 'toString');
  const isolated = rt.resolveAll(['a'], { isolation: true });
  assert.notEqual(isolated.a, all.a);
});

test('deep registration walks deps first, once per name, and keeps what is stored', () => {
  const calls = [];
  const shared = { name: 'shared', version: '1.0.0', factory() { calls.push('new shared'); return 'new'; } };
  const left = { name: 'left', dependencies: ['shared'], deps: [shared, null, { name: 'no factory' }, 'text'], factory: (s) => s };
  const right = { name: 'right', dependencies: ['shared'], deps: [shared], factory: (s) => s };
  const top = { name: 'top', dependencies: ['left', 'right'], deps: [left, right], factory: (l, r) => [l, r] };

  const rt = new ModuleRuntime();
  rt.register({ name: 'shared', version: '1.0.0', factory() { calls.push('old shared'); return 'old'; } });
  rt.registerDeep(top);
  assert.deepEqual(rt.list().map((r) => r.name), ['shared', 'left', 'right', 'top']);
  assert.deepEqual(rt.resolve('top'), ['old', 'old']);
  assert.deepEqual(calls, ['old shared']);

  // Twice changes nothing; shared dependencies across the top records are taken once.
  const before = rt.list();
  rt.registerAllDeep([top, left, right]);
  assert.deepEqual(rt.list(), before);

  const fresh = new ModuleRuntime().registerAllDeep([left, right]);
  assert.deepEqual(fresh.list().map((r) => r.name), ['shared', 'left', 'right']);
});

test('deep registration survives cyclic deps and is all or nothing', () => {
  const a = { name: 'a', factory: () => 'a' };
  const b = { name: 'b', factory: () => 'b', deps: [a] };
  a.deps = [b];
  const rt = new ModuleRuntime().registerDeep(a);
  assert.deepEqual(rt.list().map((r) => r.name), ['b', 'a']);

  const bad = { name: 'bad', version: '1', factory: () => 0 };
  const good = { name: 'good', factory: () => 0 };
  const empty = new ModuleRuntime();
  assert.throws(() => empty.registerDeep({ name: 'top', deps: [good, bad], factory: () => 0 }), {
    message: 'Invalid version "1" for module "bad"',
  });
  assert.deepEqual(empty.list(), []);
  // Not a record at the top: skipped like any invalid entry.
  assert.deepEqual(empty.registerDeep(null).registerDeep({ name: 'x' }).list(), []);
});

test('re-registering a version replaces the record but not its built instance', () => {
  const rt = new ModuleRuntime().register({ name: 'm', version: '1.0.0', factory: () => 'first' });
  assert.equal(rt.resolve('m'), 'first');
  rt.register({ name: 'm', version: '1.0.0', factory: () => 'second' });
  assert.equal(rt.resolve('m'), 'first');
  rt.invalidate('m');
  assert.equal(rt.resolve('m'), 'second');
});

test('unregister removes a version or the whole module', () => {
  const three = () => new ModuleRuntime().registerAll(['1.0.0', '3.0.0', '2.0.0'].map((version) => rec('m', { version })));
  let rt = three();
  assert.equal(rt.unregister('m@3.0.0'), true);
  assert.equal(latestOf(rt, 'm'), '2.0.0');
  assert.equal(rt.unregister('m', '2.0.0'), true);
  assert.equal(latestOf(rt, 'm'), '1.0.0');
  assert.equal(rt.unregister('m', '2.0.0'), false);
  assert.equal(rt.unregister('m@1.0.0'), true);
  assert.equal(rt.has('m'), false, 'the last version takes the module with it');

  rt = three();
  assert.equal(rt.unregister('x'), false);
  assert.equal(rt.unregister('m'), true);
  assert.deepEqual(rt.snapshot(), []);

  // Built instances outlive their records.
  rt = new ModuleRuntime().register({ name: 'k', factory: () => ({}) });
  const built = rt.resolve('k');
  rt.unregister('k');
  rt.register({ name: 'k', factory: () => 'other' });
  assert.equal(rt.resolve('k'), built);
});

test('has', () => {
  const rt = new ModuleRuntime().registerAll([rec('a', { version: '1.0.0' }), rec('b')]);
  const cases = [
    [['a'], true],
    [['a', '1.0.0'], true],
    [['a', '2.0.0'], false],
    [['b', '0.0.0'], true],
    [['c'], false],
  ];
  for (const [args, expected] of cases) assert.equal(rt.has(...args), expected, args.join(' '));
});

test('list and snapshot filter by name, version and type', () => {
  const rt = new ModuleRuntime().registerAll([
    rec('net', { type: 'fw.dom.net', version: '1.0.0', dependencies: ['text'], extra: 7 }),
    rec('text', { type: 'fw.io.text', version: '1.0.0' }),
    rec('domx', { type: 'fw.domx' }),
    rec('md'),
    rec('net', { type: 'fw.dom.net', version: '2.0.0' }),
  ]);
  const names = (filter) => rt.snapshot(filter).map((e) => `${e.name}@${e.version}`);
  const cases = [
    [undefined, ['net@1.0.0', 'net@2.0.0', 'text@1.0.0', 'domx@0.0.0', 'md@0.0.0']],
    [{ type: 'fw.dom.' }, ['net@1.0.0', 'net@2.0.0']],
    [{ type: 'fw.' }, ['net@1.0.0', 'net@2.0.0', 'text@1.0.0', 'domx@0.0.0']],
    [{ type: 'fw.dom' }, []],
    [{ type: 'fw.domx' }, ['domx@0.0.0']],
    [{ name: 'net' }, ['net@1.0.0', 'net@2.0.0']],
    [{ version: '1.0.0' }, ['net@1.0.0', 'text@1.0.0']],
    [{ name: 'net', version: '2.0.0', type: 'fw.dom.net' }, ['net@2.0.0']],
    [{ version: '0.0.0' }, ['domx@0.0.0', 'md@0.0.0']],
  ];
  for (const [filter, expected] of cases) {
    assert.deepEqual(names(filter), expected, JSON.stringify(filter));
    assert.deepEqual(rt.list(filter).map((r) => `${r.name}@${r.version ?? '0.0.0'}`), expected);
  }

  const [listed] = rt.list({ name: 'net', version: '1.0.0' });
  assert.equal(listed.extra, 7, 'other fields are kept');
  assert.ok(Object.isFrozen(rt.list()) && Object.isFrozen(listed) && Object.isFrozen(listed.dependencies));
  assert.throws(() => { listed.dependencies.push('x'); });
  assert.deepEqual(rt.list({ name: 'net', version: '1.0.0' })[0].dependencies, ['text']);

  rt.resolve('net@1.0.0');
  const entries = rt.snapshot({ type: 'fw.' });
  assert.ok(Object.isFrozen(entries) && entries.every((e) => Object.isFrozen(e) && Object.isFrozen(e.dependencies)));
  assert.deepEqual(entries.map((e) => ({ ...e, dependencies: [...e.dependencies] })), [
    { name: 'net', version: '1.0.0', type: 'fw.dom.net', dependencies: ['text'], latest: false, instantiated: true },
    { name: 'net', version: '2.0.0', type: 'fw.dom.net', dependencies: [], latest: true, instantiated: false },
    { name: 'text', version: '1.0.0', type: 'fw.io.text', dependencies: [], latest: true, instantiated: true },
    { name: 'domx', version: '0.0.0', type: 'fw.domx', dependencies: [], latest: true, instantiated: false },
  ]);
});

test('a stored record does not follow later changes to the caller\'s object', () => {
  const record = rec('m', { version: '1.0.0', dependencies: ['a'] });
  const rt = new ModuleRuntime().register(record);
  record.version = '9.9.9';
  record.dependencies.push('b');
  record.name = 'other';
  assert.deepEqual(rt.snapshot().map((e) => [e.name, e.version, [...e.dependencies]]), [['m', '1.0.0', ['a']]]);
});

function stateful(name, fields = {}) {
  return {
    name,
    factory(...deps) { return { name, deps, dehydrate: () => `${name} state` }; },
    ...fields,
  };
}

test('invalidate drops cached instances and hands back their state', () => {
  const build = () => {
    const rt = new ModuleRuntime().registerAll([
      stateful('base', { version: '1.0.0' }),
      stateful('base', { version: '2.0.0' }),
      rec('user', { dependencies: ['base'] }),       // the latest, 2.0.0
      rec('old', { dependencies: ['base@1.0.0'] }),
      rec('far', { dependencies: ['user'] }),
      rec('other'),
    ]);
    rt.resolveAll(['far', 'old', 'other', 'base@1.0.0']);
    return rt;
  };

  let rt = build();
  const alone = rt.invalidate('base@2.0.0');
  assert.deepEqual(alone, { invalidated: ['base@2.0.0'], state: { 'base@2.0.0': 'base state' } });
  assert.ok(Object.isFrozen(alone) && Object.isFrozen(alone.invalidated) && Object.isFrozen(alone.state));
  assert.deepEqual(cachedKeys(rt), ['base@1.0.0', 'user@0.0.0', 'old@0.0.0', 'far@0.0.0', 'other@0.0.0']);

  rt = build();
  const userBefore = rt.resolve('user');
  const cascaded = rt.invalidate('base@2.0.0', { cascade: true });
  assert.deepEqual(cascaded.invalidated, ['base@2.0.0', 'user@0.0.0', 'far@0.0.0']);
  assert.deepEqual(cascaded.state, { 'base@2.0.0': 'base state' });
  assert.notEqual(rt.resolve('user'), userBefore);

  rt = build();
  const all = rt.invalidate('base', { cascade: true });
  assert.deepEqual(all.invalidated, ['base@1.0.0', 'base@2.0.0', 'user@0.0.0', 'old@0.0.0', 'far@0.0.0']);
  assert.deepEqual(cachedKeys(rt), ['other@0.0.0']);

  // Nothing cached: nothing to report.
  assert.deepEqual(rt.invalidate('base'), { invalidated: [], state: {} });
});

test('invalidate refuses never-swap modules and unknown names, dropping nothing', () => {
  assert.deepEqual(ModuleRuntime.NEVER_SWAP, ['signal']);
  assert.ok(Object.isFrozen(ModuleRuntime.NEVER_SWAP));
  assert.throws(() => { 'use strict'; ModuleRuntime.NEVER_SWAP = []; }, TypeError);

  const rt = new ModuleRuntime().registerAll([
    rec('core', { version: '1.0.0' }),
    rec('signal', { dependencies: ['core'] }),
  ]);
  rt.resolve('signal');
  const cases = [
    [() => rt.invalidate('signal'), 'Module "signal" is in the never-swap set and cannot be invalidated'],
    [() => rt.invalidate('core', { cascade: true }), 'Module "signal" is in the never-swap set and cannot be invalidated'],
    [() => rt.invalidate('nope'), 'Module not found: nope'],
    [() => rt.invalidate('core@2.0.0'), 'Module not found: core@2.0.0'],
  ];
  for (const [call, message] of cases) assert.throws(call, (e) => e.constructor === Error && e.message === message, message);
  assert.deepEqual(cachedKeys(rt), ['core@1.0.0', 'signal@0.0.0']);

  // A throwing dehydrate also leaves every instance in place.
  const failing = new ModuleRuntime().registerAll([
    rec('a'),
    { name: 'b', dependencies: ['a'], factory: () => ({ dehydrate() { throw new Error('no state'); } }) },
  ]);
  failing.resolve('b');
  assert.throws(() => failing.invalidate('a', { cascade: true }), { message: 'no state' });
  assert.deepEqual(cachedKeys(failing), ['a@0.0.0', 'b@0.0.0']);
});

test('serialize lists each record after its dependencies, once', () => {
  const rt = new ModuleRuntime().registerAll([
    { name: 'left', version: '1.0.0', type: 'fw.io.text', factory() { return 'L'; } },
    { name: 'right', version: '2.0.0', dependencies: ['left@1.0.0'], factory: (l) => `R${l}` },
    { name: 'top', dependencies: ['left', 'right'], factory: function top(l, r) { return l + r; } },
  ]);
  const out = rt.serialize(['top']);
  assert.deepEqual(Object.keys(out), ['list', 'content']);
  assert.equal(out.list, "['left@1.0.0','right@2.0.0','top@0.0.0']");
  assert.equal(out.content, [
    "[{name:'left',version:'1.0.0',type:'fw.io.text',dependencies:[],factory:function() { return 'L'; }},",
    "{name:'right',version:'2.0.0',dependencies:['left@1.0.0'],factory:(l) => `R${l}`},",
    "{name:'top',version:'0.0.0',dependencies:['left@1.0.0','right@2.0.0'],factory:function top(l, r) { return l + r; }}]",
  ].join('\n'));
  assert.equal(rt.serialize(['right', 'top', 'left@1.0.0']).list, "['left@1.0.0','right@2.0.0','top@0.0.0']");
  assert.deepEqual(rt.serialize([]), { list: '[]', content: '[]' });

  const cases = [
    [['nope'], 'Module not found: nope'],
    [['top@1.0.0'], 'Module not found: top@1.0.0'],
  ];
  for (const [names, message] of cases) assert.throws(() => rt.serialize(names), { message });
  rt.register({ name: 'needs', dependencies: ['ghost'], factory: () => 0 });
  assert.throws(() => rt.serialize(['needs']), { message: 'Module not found: ghost' });
});

test('serialized records rebuild a working registry from the registry\'s own source', () => {
  const rt = new ModuleRuntime().registerAll([
    { name: "it's", version: '1.0.0-rc.1', factory() { return { greet: (who) => `hi ${who}` }; } },
    { name: 'cycle', dependencies: ['cycle'], factory: () => 0 },
    {
      name: 'app',
      type: 'app.main',
      dependencies: ["it's"],
      factory(words) { return { run: () => words.greet('worker') }; },
    },
  ]);
  const out = rt.serialize(['app', 'cycle']);
  assert.equal(out.list, "['it\\'s@1.0.0-rc.1','app@0.0.0','cycle@0.0.0']");

  // What a worker does with the texts: evaluate the source, then register the records.
  const Fresh = new Function(`${runtimeSource()}\nreturn ModuleRuntime;`)();
  assert.notEqual(Fresh, ModuleRuntime);
  const worker = new Fresh().registerAll(new Function(`return ${out.content};`)());
  assert.equal(worker.resolve('app').run(), 'hi worker');
  assert.deepEqual(worker.snapshot().map((e) => [e.name, e.version, e.type, [...e.dependencies]]), [
    ["it's", '1.0.0-rc.1', null, []],
    ['app', '0.0.0', 'app.main', ["it's@1.0.0-rc.1"]],
    ['cycle', '0.0.0', null, ['cycle@0.0.0']],
  ]);
  assert.deepEqual(Fresh.NEVER_SWAP, ['signal']);
  assert.ok(new Function(`${runtimeSource()}\nreturn compareVersions('1.0.0-beta.10', '1.0.0-beta.2') > 0;`)());
});

test('serialize turns every factory form into an expression', async () => {
  const methods = {
    plain(a) { return a + 1; },
    async later(a) { return a + 1; },
    *gen(a) { yield a + 1; },
    async *agen(a) { yield a + 1; },
    'quoted name'(a) { return a + 1; },
    ['comp' + 'uted'](a) { return a + 1; },
    async(a) { return a + 1; },
  };
  const spaced = { async (a) { return a + 1; } };
  const factories = [
    ...Object.values(methods),
    spaced.async,
    function named(a) { return a + 1; },
    async function (a) { return a + 1; },
    (a) => a + 1,
    (a, b = (1)) => a + b,
    async (a) => a + 1,
    (a) => { return a + 1; },
  ];
  const rt = new ModuleRuntime();
  factories.forEach((factory, i) => rt.register({ name: `f${i}`, factory }));
  const records = new Function(`return ${rt.serialize(factories.map((_, i) => `f${i}`)).content};`)();
  assert.equal(records.length, factories.length);
  for (const [i, record] of records.entries()) {
    const label = `f${i}: ${factories[i]}`;
    assert.equal(record.factory.constructor.name, factories[i].constructor.name, label);
    const value = record.factory(1);
    const result = await (typeof value?.next === 'function' ? value.next() : value);
    assert.equal(result?.value ?? result, 2, label);
  }
});

// Inside the page's hardened realm the prototypes are frozen and reading `Reflect` or
// `Function` from the global object throws.
test('works inside a hardened realm', () => {
  const script = `
    for (const C of [Object, Array, Function, String, Number, Boolean, Date, RegExp, Error]) {
      Object.freeze(C.prototype);
    }
    for (const name of ['Reflect', 'Function', 'eval']) {
      Object.defineProperty(globalThis, name, { get() { throw new Error('blocked ' + name); } });
    }
    const { ModuleRuntime } = await import(${JSON.stringify(RUNTIME_URL)});
    const rt = new ModuleRuntime().registerDeep({
      name: 'toString', version: '1.0.0', dependencies: ['constructor'],
      deps: [{ name: 'constructor', factory() { return { dehydrate: () => 'kept' }; } }],
      factory(c) { return { c }; },
    });
    const all = rt.resolveAll(['toString', 'constructor']);
    const map = {};
    rt.resolve('toString', { instances: map });
    const dropped = rt.invalidate('constructor', { cascade: true });
    const text = rt.serialize(['toString']).list;
    console.log(JSON.stringify([Object.keys(all), Object.keys(map), dropped, text]));
  `;
  const out = execFileSync(process.execPath, ['--input-type=module', '-e', script], { encoding: 'utf8' });
  assert.deepEqual(JSON.parse(out), [
    ['toString', 'constructor'],
    ['constructor@0.0.0', 'toString@1.0.0'],
    { invalidated: ['constructor@0.0.0', 'toString@1.0.0'], state: { 'constructor@0.0.0': 'kept' } },
    "['constructor@0.0.0','toString@1.0.0']",
  ]);
});
