import { test } from 'node:test';
import assert from 'node:assert/strict';
import { swUpdate, DEFAULT_MESSAGES } from '../sw_update.js';
import { installPrompt } from '../install_prompt.js';

const updates = swUpdate.factory(undefined);
const { install, launchQueue } = installPrompt.factory();

class FakeWorker extends EventTarget {
  constructor(state) {
    super();
    this.state = state;
    this.posted = [];
    this.answer = null; // what the worker answers on a message port, when anything
  }
  moveTo(state) {
    this.state = state;
    this.dispatchEvent(new Event('statechange'));
  }
  postMessage(message, ports = []) {
    this.posted.push(message);
    if (this.answer && ports[0]) ports[0].postMessage(this.answer);
  }
}

class FakeRegistration extends EventTarget {
  constructor({ installing = null, waiting = null, active = null } = {}) {
    super();
    Object.assign(this, { installing, waiting, active, updates: 0, updateFails: false });
  }
  async update() {
    this.updates++;
    if (this.updateFails) throw new Error('network');
  }
  // A new version is found and starts installing.
  found(worker) {
    this.installing = worker;
    this.dispatchEvent(new Event('updatefound'));
  }
  installed() {
    const worker = this.installing;
    this.installing = null;
    this.waiting = worker;
    worker.moveTo('installed');
  }
}

function fakeWindow({ registration = new FakeRegistration(), controller = null, registerFails = false } = {}) {
  const container = new EventTarget();
  container.controller = controller;
  container.registered = [];
  container.register = async (url, options) => {
    if (registerFails) throw new Error('refused');
    container.registered.push({ url, options });
    return registration;
  };
  const win = {
    navigator: { serviceWorker: container, onLine: true },
    location: { reloads: 0, reload() { this.reloads++; } },
    setTimeout, clearTimeout, MessageChannel,
  };
  return { win, container, registration };
}

// Creates a controller over a fake window and counts the callbacks.
async function started(setup = {}, settings = {}) {
  const fake = fakeWindow(setup);
  const calls = { ready: 0, controlled: 0 };
  const controller = await updates.create({
    swUrl: 'http://app.test/sw.js',
    win: fake.win,
    onUpdateReady: () => calls.ready++,
    onControlled: () => calls.controlled++,
    ...settings,
  });
  return { ...fake, calls, controller };
}

test('create refuses a missing or empty worker address at once', () => {
  for (const settings of [undefined, {}, { swUrl: '' }, { swUrl: 42 }]) {
    assert.throws(() => updates.create(settings),
      { name: 'TypeError', message: 'swUpdate.create: swUrl must be a non-empty string' });
  }
});

test('without service workers, or when registration fails, the controller does nothing', async () => {
  const cases = [
    ['unsupported', { win: { navigator: {} } }],
    ['failed', { win: fakeWindow({ registerFails: true }).win }],
  ];
  for (const [state, settings] of cases) {
    let called = 0;
    const controller = await updates.create({
      swUrl: 'sw.js', onUpdateReady: () => called++, onControlled: () => called++, ...settings,
    });
    assert.equal(controller.state, state);
    assert.equal(controller.updateReady, false);
    assert.equal(controller.controlled, false);
    assert.equal(controller.applyUpdate(), false);
    assert.equal(await controller.checkForUpdates(), 'unavailable');
    assert.equal(await controller.version(), undefined);
    controller.dispose();
    assert.equal(called, 0, state);
  }
});

test('registration uses module workers that bypass the HTTP cache, unless told otherwise', async () => {
  const { container } = await started();
  assert.deepEqual(container.registered, [{ url: 'http://app.test/sw.js', options: { type: 'module', updateViaCache: 'none' } }]);
});

test('readiness is announced once, and only while a version controls the page', async () => {
  // A first installation: nothing controls the page, so nothing is announced.
  const first = await started();
  first.registration.found(new FakeWorker('installing'));
  first.registration.installed();
  assert.deepEqual(first.calls, { ready: 0, controlled: 0 });

  // A version waiting at creation under a controlled page is announced at once.
  const waiting = await started({
    registration: new FakeRegistration({ waiting: new FakeWorker('installed') }), controller: new FakeWorker('activated'),
  });
  assert.deepEqual(waiting.calls, { ready: 1, controlled: 1 });
  assert.equal(waiting.controller.updateReady, true);

  // Found later: announced when it is installed, and never twice.
  const later = await started({ controller: new FakeWorker('activated') });
  later.registration.found(new FakeWorker('installing'));
  assert.equal(later.calls.ready, 0);
  later.registration.installed();
  later.registration.found(new FakeWorker('installing'));
  later.registration.installed();
  assert.deepEqual(later.calls, { ready: 1, controlled: 1 });
  assert.equal(await later.controller.checkForUpdates(), 'ready');
  assert.equal(later.calls.ready, 1);
});

test('a check answers offline, current or ready', async () => {
  const offline = await started({ controller: new FakeWorker('activated') });
  offline.win.navigator.onLine = false;
  assert.equal(await offline.controller.checkForUpdates(), 'offline');
  assert.equal(offline.registration.updates, 0);

  const unreachable = await started({ controller: new FakeWorker('activated') });
  unreachable.registration.updateFails = true;
  assert.equal(await unreachable.controller.checkForUpdates(), 'offline');

  const current = await started({ controller: new FakeWorker('activated') });
  assert.equal(await current.controller.checkForUpdates(), 'current');

  // The update installs while the check waits for it.
  const ready = await started({ controller: new FakeWorker('activated') });
  ready.registration.update = async () => {
    ready.registration.found(new FakeWorker('installing'));
    setTimeout(() => ready.registration.installed(), 5);
  };
  assert.equal(await ready.controller.checkForUpdates(), 'ready');
  assert.equal(ready.calls.ready, 1);
});

test('a check during a slow installation waits no longer than installWait', async () => {
  const slow = await started({ controller: new FakeWorker('activated') }, { installWait: 30 });
  slow.registration.update = async () => slow.registration.found(new FakeWorker('installing'));
  const began = Date.now();
  assert.equal(await slow.controller.checkForUpdates(), 'current');
  const waited = Date.now() - began;
  assert.ok(waited >= 25 && waited < 1000, `waited ${waited} ms`);
});

test('applying an update tells the waiting version and reloads once it controls the page', async () => {
  const none = await started({ controller: new FakeWorker('activated') });
  assert.equal(none.controller.applyUpdate(), false);
  none.container.dispatchEvent(new Event('controllerchange'));
  assert.equal(none.win.location.reloads, 0, 'a change nobody asked for does not reload');

  const next = new FakeWorker('installed');
  const { controller, container, win, calls } = await started({
    registration: new FakeRegistration({ waiting: next }), controller: new FakeWorker('activated'),
  });
  assert.equal(controller.applyUpdate(), true);
  assert.deepEqual(next.posted, [{ type: DEFAULT_MESSAGES.skipWaiting }]);
  container.controller = next;
  container.dispatchEvent(new Event('controllerchange'));
  assert.equal(win.location.reloads, 1);
  assert.equal(calls.controlled, 2);
});

test('the build version comes from the worker, or nothing after versionWait', async () => {
  const answering = new FakeWorker('activated');
  answering.answer = { version: '2025.06.1' };
  const a = await started({ controller: answering });
  assert.equal(await a.controller.version(), '2025.06.1');
  assert.deepEqual(answering.posted, [{ type: 'zel-sw-version' }]);

  const odd = new FakeWorker('activated');
  odd.answer = { version: 7 };
  assert.equal(await (await started({ controller: odd })).controller.version(), undefined);

  const silent = await started({ controller: new FakeWorker('activated') }, { versionWait: 20 });
  const began = Date.now();
  assert.equal(await silent.controller.version(), undefined);
  assert.ok(Date.now() - began >= 15);

  // The active version answers when none controls the page yet.
  const active = new FakeWorker('activated');
  active.answer = { version: 'dev' };
  const b = await started({ registration: new FakeRegistration({ active }) });
  assert.equal(await b.controller.version(), 'dev');
});

test('install keeps the browser\'s prompt event and reports the user\'s choice', async () => {
  assert.throws(() => install({ win: {} }), { name: 'TypeError', message: 'installPrompt.install: win must be an EventTarget' });

  // [how the kept event behaves, expected answer]
  const cases = [
    [{ prompt: async () => {}, userChoice: Promise.resolve({ outcome: 'accepted' }) }, 'accepted'],
    [{ prompt: async () => {}, userChoice: Promise.resolve({ outcome: 'dismissed' }) }, 'dismissed'],
    [{ prompt: async () => { throw new Error('refused'); }, userChoice: Promise.resolve({ outcome: 'accepted' }) }, 'dismissed'],
    [{ prompt: async () => {}, userChoice: undefined }, 'dismissed'],
  ];
  for (const [behaviour, expected] of cases) {
    const win = new EventTarget();
    let available = 0;
    const service = install({ win, onAvailable: () => available++ });
    assert.equal(await service.prompt(), 'unavailable');
    const event = Object.assign(new Event('beforeinstallprompt', { cancelable: true }), behaviour);
    win.dispatchEvent(event);
    assert.equal(event.defaultPrevented, true);
    assert.equal(available, 1);
    assert.equal(service.available, true);
    assert.equal(await service.prompt(), expected);
    assert.equal(service.available, false, 'a prompt is shown once');
    service.dispose();
  }

  const win = new EventTarget();
  let installed = 0;
  const service = install({ win, onInstalled: () => installed++ });
  win.dispatchEvent(new Event('beforeinstallprompt', { cancelable: true }));
  win.dispatchEvent(new Event('appinstalled'));
  assert.equal(installed, 1);
  assert.equal(await service.prompt(), 'unavailable');
});

test('the launch queue hands over the files of each launch that carries any', () => {
  assert.throws(() => launchQueue({ win: {}, onFiles: null }),
    { name: 'TypeError', message: 'installPrompt.launchQueue: onFiles must be a function' });
  assert.equal(launchQueue({ win: {}, onFiles() {} }).supported, false);

  let consumer = null;
  const win = { launchQueue: { setConsumer(fn) { consumer = fn; } } };
  const got = [];
  const queue = launchQueue({ win, onFiles: (files) => got.push(files) });
  assert.equal(queue.supported, true);
  consumer({ files: [] });
  consumer({});
  consumer({ files: ['a.md', 'b.md'] });
  assert.deepEqual(got, [['a.md', 'b.md']]);
  queue.dispose();
  consumer({ files: ['c.md'] });
  assert.equal(got.length, 1);
});
