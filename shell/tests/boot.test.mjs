// The boot script in a bare global object: what it adds, the launch queue and the About check.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const BOOT = readFileSync(new URL('../src/boot.js', import.meta.url), 'utf8');
const INFO = `Object.defineProperty(globalThis,'__zelNativeInfo',{value:Object.freeze({"native":true,"platform":"linux","version":"0.1.0","shell":"0.1.0","channel":"site"}),writable:false,configurable:false,enumerable:false});`;

// A global object with a navigator, a document holding the About button and status, and the
// web view's page object; invoke answers with `answer` (a function of the call).
function realm({ native = true, lang = 'en', answer, before = '' } = {}) {
  const listeners = { message: [], click: [] };
  const unregistered = [];
  class Navigator {}
  Object.defineProperty(Navigator.prototype, 'serviceWorker', {
    configurable: true,
    get() { return { getRegistrations: async () => [{ unregister: async () => unregistered.push(1) }] }; },
  });
  const status = { textContent: '' };
  const button = { id: 'app-about-check', disabled: false, closest: (sel) => (sel === '#app-about-check' ? button : null) };
  const calls = [];
  const context = vm.createContext({
    navigator: new Navigator(),
    document: { documentElement: { lang }, getElementById: (id) => (id === 'app-about-status' ? status : null) },
    addEventListener: (type, fn) => listeners[type].push(fn),
    __zelWebview: {
      addEventListener: (type, fn) => listeners[type].push(fn),
      invoke: async (command, args) => { calls.push([command, args]); return answer(calls.length); },
    },
  });
  vm.runInContext(`${before}${native ? `${INFO}\n` : ''}${BOOT}`, context);
  const click = (target) => {
    const event = { target, prevented: false, stopped: false,
      preventDefault() { this.prevented = true; }, stopImmediatePropagation() { this.stopped = true; } };
    for (const fn of listeners.click) fn(event);
    return event;
  };
  const post = (data, additionalObjects) => listeners.message.forEach((fn) => fn({ data, additionalObjects }));
  return { context, listeners, status, button, calls, click, post, unregistered };
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

test('without the native information nothing changes', () => {
  const r = realm({ native: false });
  assert.equal(vm.runInContext('typeof launchQueue', r.context), 'undefined');
  assert.equal(vm.runInContext("'__fwSanity' in globalThis", r.context), false);
  assert.equal(vm.runInContext("'serviceWorker' in navigator", r.context), true);
  assert.equal(r.listeners.click.length, 0);
});

test('the desktop adapts the page: replacer permission, no service worker, a launch queue', async () => {
  const r = realm();
  assert.equal(vm.runInContext('__fwSanity.allowJsonReplacer && Object.isFrozen(__fwSanity)', r.context), true);
  assert.equal(vm.runInContext("'serviceWorker' in navigator", r.context), false);
  await settle();
  assert.equal(r.unregistered.length, 1);
  // An own __fwSanity stays as it was.
  const kept = realm({ before: 'globalThis.__fwSanity = 7;\n' });
  assert.equal(vm.runInContext('__fwSanity', kept.context), 7);

  // Deliveries before the consumer are kept and handed over in order; empty ones are ignored.
  r.post({ zel: 'launch/1' }, ['a']);
  r.post({ zel: 'launch/1' }, []);
  r.post({ zel: 'other' }, ['x']);
  r.post({ zel: 'launch/1' }, ['b', 'c']);
  const seen = [];
  r.context.consumer = (delivery) => seen.push([...delivery.files]);
  vm.runInContext('launchQueue.setConsumer(consumer)', r.context);
  r.post({ zel: 'launch/1' }, ['d']);
  assert.deepEqual(seen, [['a'], ['b', 'c'], ['d']]);
  assert.throws(() => vm.runInContext('launchQueue.setConsumer(1)', r.context),
    { message: 'launchQueue.setConsumer: the consumer must be a function' });
});

test('the About button asks the host, once at a time, in the page language', async () => {
  let finish;
  const r = realm({ lang: 'fr-CA', answer: () => new Promise((resolve) => { finish = resolve; }) });
  const first = r.click(r.button);
  assert.equal(first.prevented && first.stopped, true);
  assert.equal(r.status.textContent, 'Recherche en cours…');
  assert.equal(r.button.disabled, true);
  r.click(r.button);
  assert.equal(r.calls.length, 1, 'a second click during a check does nothing');
  finish({ outcome: 'declined', version: '1.2.0' });
  await settle();
  assert.equal(r.status.textContent, 'La version 1.2.0 est disponible. Cliquez de nouveau pour l’installer.');
  assert.equal(r.button.disabled, false);
  assert.equal(r.click({ closest: () => null }).prevented, false, 'other clicks pass');

  for (const [lang, answer, text] of [
    ['FR', () => ({ outcome: 'unavailable' }), 'Cette application ne peut pas rechercher de mise à jour.'],
    ['frx', () => ({ outcome: 'current', version: '0.1.0' }), 'You have the latest version (0.1.0).'],
    ['', () => ({ outcome: 42 }), 'Could not check for updates: you seem to be offline, or the site does not answer.'],
    ['en', () => { throw new Error('bridge'); }, 'Could not check for updates: you seem to be offline, or the site does not answer.'],
    ['en', () => ({ outcome: 'unknown-key' }), 'Could not check for updates: you seem to be offline, or the site does not answer.'],
  ]) {
    const each = realm({ lang, answer });
    each.click(each.button);
    await settle();
    assert.equal(each.status.textContent, text, lang);
  }
});
