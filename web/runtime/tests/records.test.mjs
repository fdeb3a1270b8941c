// The page services as module records: names, kinds, versions, dependency trees, and factories
// whose source text stands alone (a worker rebuilds modules from it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { fileIntake } from '../file_intake.js';
import { fsAccess } from '../fs_access.js';
import { download } from '../download.js';
import { clipboard } from '../clipboard.js';
import { storage } from '../storage.js';
import { broadcastChannel } from '../broadcast_channel.js';
import { keybindings } from '../keybindings.js';
import { a11y } from '../a11y.js';
import { events } from '../events.js';
import { eventBus } from '../event_bus.js';

const TABLE = [
  [fileIntake, 'fileIntake', 'fw.dom.fs', '1.0.0', []],
  [fsAccess, 'fsAccess', 'fw.dom.fs', '1.0.0', []],
  [download, 'download', 'fw.dom.fs', '1.0.0', []],
  [clipboard, 'clipboard', 'fw.dom.utils', '1.0.0', []],
  [storage, 'storage', 'fw.dom.fs', '1.0.0', ['broadcastChannel']],
  [broadcastChannel, 'broadcastChannel', 'fw.dom.net', undefined, []],
  [keybindings, 'keybindings', 'fw.dom.utils', '1.0.0', ['events', 'eventBus']],
  [a11y, 'a11y', 'fw.dom.utils', '1.0.0', []],
  [events, 'events', 'fw.dom.query', undefined, []],
  [eventBus, 'eventBus', 'fw.io.utils', '1.0.0', []],
];

test('each record names its module, kind, version and dependencies, and carries their records', () => {
  for (const [record, name, type, version, dependencies] of TABLE) {
    assert.deepEqual(
      { name: record.name, type: record.type, version: record.version, dependencies: record.dependencies },
      { name, type, version, dependencies }, name);
    assert.deepEqual((record.deps ?? []).map((d) => d.name), dependencies, `${name} deps`);
  }
});

test('each factory rebuilt from its source text alone gives the same members', () => {
  const build = (record, viaSource) => {
    const deps = (record.deps ?? []).map((d) => build(d, viaSource));
    const factory = viaSource
      ? new Function(`return (${String(record.factory).replace(/^factory\s*\(/, 'function (')})`)()
      : record.factory;
    return factory.apply({}, deps);
  };
  for (const [record] of TABLE) {
    assert.deepEqual(Object.keys(build(record, true)), Object.keys(build(record, false)), record.name);
  }
  const bus = build(eventBus, true).create();
  const got = [];
  bus.on('a:*', (v) => got.push(v));
  bus.emit('a:b', 1);
  assert.deepEqual(got, [1]);
});
