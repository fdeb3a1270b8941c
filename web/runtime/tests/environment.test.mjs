import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createEnvironment, ENV } from '../environment.js';

test('the environment wires capture, registry, worker factory and start-up hook to one global', async () => {
  const printed = [];
  const made = [];
  const document = Object.assign(new EventTarget(), { readyState: 'interactive' });
  const scope = {
    console: { log: (...a) => printed.push(a) },
    document,
    Blob,
    URL: { createObjectURL: (blob) => { made.push(blob); return 'blob:x'; }, revokeObjectURL() {} },
    Worker: class extends EventTarget {},
  };
  const env = createEnvironment({ scope });
  assert.deepEqual(env.ENV, { DEV: false, LOG: true });
  assert.equal(env.ENV, ENV);
  assert.ok(Object.isFrozen(env));

  scope.console.log('kept');
  assert.deepEqual([printed, env.log.get().map((e) => e.data[0])], [[], ['kept']]);

  env.runtime.register({ name: 'tool', factory: () => 'tool instance' });
  env.createWorker(() => {}, { dependencies: ['tool'] });
  assert.match(await made[0].text(), /name:'tool'/);

  let ran = false;
  env.domReady.loaded(() => { ran = true; });
  assert.equal(ran, true);
});
