import { test } from 'node:test';
import assert from 'node:assert/strict';
import { keybindings } from '../keybindings.js';
import { events } from '../events.js';
import { eventBus } from '../event_bus.js';

const service = () => keybindings.factory.call({}, events.factory.call({}), eventBus.factory.call({}));
const { parse } = service();

// A key press as the platform reports it: `key` is the layout's character, `code` the position.
function press(target, key, { code, ctrl = false, shift = false, alt = false, meta = false, repeat = false } = {}) {
  const e = new Event('keydown', { cancelable: true });
  const guessed = /^[a-z]$/i.test(key) ? `Key${key.toUpperCase()}` : /^\d$/.test(key) ? `Digit${key}` : key;
  Object.assign(e, { key, code: code ?? guessed, ctrlKey: ctrl, shiftKey: shift, altKey: alt, metaKey: meta, repeat });
  target.dispatchEvent(e);
  return e;
}

function setup(options) {
  const target = new EventTarget();
  const binder = service().create({ target, ...options });
  binder.attach();
  const fired = [];
  const bind = (combo, label, opts) => binder.bind(combo, () => fired.push(label), opts);
  return { target, binder, fired, bind };
}

const seg = (key, mods = '') => ({
  ctrl: mods.includes('c'), shift: mods.includes('s'), alt: mods.includes('a'), meta: mods.includes('m'), key,
});

test('parsing combinations', () => {
  const cases = [
    ['Ctrl+S', seg('s', 'c')],
    ['ctrl+shift+f5', seg('F5', 'cs')],
    ['CMD+Alt+ArrowUp', seg('ArrowUp', 'am')],
    ['super+esc', seg('Escape', 'm')],
    ['Return', seg('Enter')],
    ['del', seg('Delete')],
    ['Ctrl+-', seg('Minus', 'c')],
    ['Ctrl+=', seg('Equal', 'c')],
    ['Ctrl+Plus', seg('Plus', 'c')],
    ['Equals', seg('Equal')],
    ['Space', seg('Space')],
    ['PageDown', seg('PageDown')],
    ['7', seg('7')],
    ['  g   g ', [seg('g'), seg('g')]],
    ['Ctrl+K Ctrl+C', [seg('k', 'c'), seg('c', 'c')]],
  ];
  for (const [combo, expected] of cases) assert.deepEqual(parse(combo), expected, combo);
});

test('refused combinations', () => {
  const cases = [
    ['', TypeError, 'keybindings: combo must be a non-empty string'],
    ['   ', TypeError, 'keybindings: combo must be a non-empty string'],
    [null, TypeError, 'keybindings: combo must be a non-empty string'],
    ['Ctrl++', Error, 'keybindings: invalid combo segment "Ctrl++"'],
    ['+a', Error, 'keybindings: invalid combo segment "+a"'],
    ['Ctrl+a+b', Error, 'keybindings: multiple non-modifier keys in segment "Ctrl+a+b"'],
    ['Ctrl+Foo', Error, 'keybindings: unknown key "Foo" in segment "Ctrl+Foo"'],
    ['g é', Error, 'keybindings: unknown key "é" in segment "é"'],
    ['Shift+Plus', Error, 'keybindings: Shift cannot qualify punctuation key "Plus" in segment "Shift+Plus"'],
    ['shift+-', Error, 'keybindings: Shift cannot qualify punctuation key "Minus" in segment "shift+-"'],
    ['Ctrl+Shift', Error, 'keybindings: no key specified in segment "Ctrl+Shift"'],
  ];
  for (const [combo, type, message] of cases) {
    assert.throws(() => parse(combo), (e) => e instanceof type && e.message === message, String(combo));
  }
  const binder = service().create({ target: new EventTarget() });
  assert.throws(() => binder.bind(5, () => {}), { name: 'TypeError', message: 'keybindings.bind: combo must be a string' });
  assert.throws(() => binder.bind('a', null), { name: 'TypeError', message: 'keybindings.bind: fn must be a function' });
  assert.throws(() => binder.bind('Ctrl++', () => {}), { message: 'keybindings: invalid combo segment "Ctrl++"' });
  assert.deepEqual(binder.list(), []);
});

test('matching key presses', () => {
  const cases = [
    // combo, key, press options, matches
    ['Ctrl+O', 'o', { ctrl: true }, true],
    ['Ctrl+O', 'O', { ctrl: true, shift: true }, false],
    ['Ctrl+O', 'o', {}, false],
    ['Ctrl+O', 'o', { ctrl: true, alt: true }, false],
    // A French layout: the letter in the O position is still o; a and q swap places.
    ['Ctrl+O', 'o', { ctrl: true, code: 'KeyO' }, true],
    ['Ctrl+A', 'q', { ctrl: true, code: 'KeyA' }, true],
    ['Ctrl+Q', 'q', { ctrl: true, code: 'KeyA' }, false],
    ['Ctrl+1', '&', { ctrl: true, code: 'Digit1' }, true],
    ['Ctrl+Plus', '+', { ctrl: true, code: 'NumpadAdd' }, true],
    ['Ctrl+Plus', '+', { ctrl: true, shift: true, code: 'Equal' }, true],
    ['Ctrl+Equal', '=', { ctrl: true, code: 'Equal' }, true],
    ['Ctrl+Minus', '-', { ctrl: true, shift: true, code: 'Minus' }, true],
    ['Space', ' ', { code: 'Space' }, true],
    ['Escape', 'Esc', {}, true],
    ['F1', 'F1', {}, true],
    ['Shift+Tab', 'Tab', { shift: true }, true],
    ['Tab', 'Tab', { shift: true }, false],
    ['Meta+k', 'k', { meta: true }, true],
  ];
  for (const [combo, key, opts, expected] of cases) {
    const { target, binder, fired, bind } = setup();
    bind(combo, combo);
    const e = press(target, key, opts);
    const label = `${combo} / ${key} ${JSON.stringify(opts)}`;
    assert.deepEqual(fired, expected ? [combo] : [], label);
    assert.equal(binder.match(e).length, expected ? 1 : 0, label);
  }
});

test('AltGr counts as Ctrl and Alt', () => {
  const { target, fired, bind } = setup();
  bind('Ctrl+Alt+e', 'euro');
  const e = new Event('keydown', { cancelable: true });
  Object.assign(e, { key: '€', code: 'KeyE', getModifierState: (m) => m === 'AltGraph' });
  target.dispatchEvent(e);
  assert.deepEqual(fired, ['euro']);
});

test('priorities, binding order, default action and auto-repeat', () => {
  const { target, binder, fired, bind } = setup();
  bind('Ctrl+S', 'first');
  bind('Ctrl+S', 'second');
  let e = press(target, 's', { ctrl: true });
  assert.deepEqual(fired.splice(0), ['first', 'second'], 'equal priorities all run, in order of binding');
  assert.equal(e.defaultPrevented, true);

  bind('Ctrl+S', 'urgent', { priority: 1 });
  press(target, 's', { ctrl: true });
  assert.deepEqual(fired.splice(0), ['urgent']);

  bind('F1', 'help');
  bind('x', 'typed', { preventDefault: false, repeat: true });
  press(target, 'F1');
  press(target, 'F1', { repeat: true });
  press(target, 'F1', { repeat: true });
  e = press(target, 'x', { repeat: true });
  assert.deepEqual(fired.splice(0), ['help', 'typed']);
  assert.equal(e.defaultPrevented, false);

  binder.unbind('Ctrl+S');
  bind('ctrl+s', 'other spelling');
  binder.unbind('ctrl+s', () => {});
  press(target, 's', { ctrl: true });
  assert.deepEqual(fired.splice(0), ['other spelling'], 'unbind takes the exact text, and the handler when given');
  assert.deepEqual(binder.list().map((b) => [b.combo, b.priority]), [['F1', 0], ['x', 0], ['ctrl+s', 0]]);
});

test('contexts', () => {
  const { target, binder, fired, bind } = setup();
  bind('Escape', 'global');
  bind('Escape', 'dialog', { context: 'dialog' });
  bind('Enter', 'menu', { context: 'menu' });
  press(target, 'Escape');
  binder.pushContext('dialog');
  press(target, 'Escape');
  binder.pushContext('menu');
  press(target, 'Escape');
  press(target, 'Enter');
  assert.deepEqual(binder.currentContext(), ['dialog', 'menu']);
  binder.popContext();
  binder.popContext();
  press(target, 'Escape');
  assert.deepEqual(fired, ['global', 'dialog', 'menu', 'global']);
  assert.throws(() => binder.popContext(), { name: 'RangeError', message: 'keybindings: context stack underflow' });
  binder.currentContext().push('x');
  assert.deepEqual(binder.currentContext(), [], 'a copy of the stack');
});

test('chords', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { target, binder, fired, bind } = setup();
  bind('g g', 'top');
  bind('g i', 'inbox', { priority: 1 });
  bind('Ctrl+K Ctrl+C Ctrl+X', 'three');
  bind('x', 'x');

  press(target, 'g');
  t.mock.timers.tick(1400);
  press(target, 'g');
  assert.deepEqual(fired.splice(0), ['top'], 'two presses within the time-out');

  press(target, 'g');
  t.mock.timers.tick(1600);
  press(target, 'g');
  assert.deepEqual(fired.splice(0), [], 'too slow: the second press starts a new chord');
  t.mock.timers.tick(1600);

  press(target, 'g');
  press(target, 'x');
  assert.deepEqual(fired.splice(0), ['x'], 'another key drops the chord and is handled as usual');
  press(target, 'g');
  assert.deepEqual(fired.splice(0), [], 'the dropped chord left nothing pending');

  press(target, 'i');
  press(target, 'k', { ctrl: true });
  press(target, 'c', { ctrl: true });
  t.mock.timers.tick(1000);
  press(target, 'x', { ctrl: true });
  assert.deepEqual(fired.splice(0), ['inbox', 'three']);

  press(target, 'g');
  binder.detach();
  binder.attach();
  press(target, 'g');
  assert.deepEqual(fired.splice(0), [], 'detaching drops the pending chord');
});

test('chord candidates: highest priority wins, and the first of equals', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { target, fired, bind } = setup({ chordTimeout: 100 });
  bind('a b', 'low');
  bind('a b', 'high', { priority: 2 });
  bind('a b', 'high too', { priority: 2 });
  press(target, 'a');
  const e = press(target, 'b');
  assert.deepEqual(fired, ['high']);
  assert.equal(e.defaultPrevented, true);
  t.mock.timers.tick(150);
});

test('a throwing handler is reported and does not stop the others', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const errors = t.mock.method(console, 'error', () => {});
  const { target, binder, fired, bind } = setup();
  binder.bind('a', () => { throw new Error('single'); });
  bind('a', 'after');
  binder.bind('b b', () => { throw new Error('chord'); });
  press(target, 'a');
  press(target, 'b');
  press(target, 'b');
  assert.deepEqual(fired, ['after']);
  assert.deepEqual(errors.mock.calls.map((c) => [c.arguments[0], c.arguments[1].message]),
    [['keybindings handler error:', 'single'], ['keybindings chord handler error:', 'chord']]);
});

test('removers, scopes and dispose', () => {
  const { target, binder, fired, bind } = setup();
  const remove = bind('a', 'a');
  const scope = binder.scope();
  scope.bind('b', () => fired.push('scoped b'));
  scope.bind('c', () => fired.push('scoped c'));
  bind('b', 'outer b');
  scope.unbind('c');
  remove();
  for (const k of ['a', 'b', 'c']) press(target, k);
  assert.deepEqual(fired.splice(0), ['scoped b', 'outer b']);
  scope.dispose();
  press(target, 'b');
  assert.deepEqual(fired.splice(0), ['outer b']);
  binder.pushContext('x');
  binder.dispose();
  assert.deepEqual([binder.list(), binder.currentContext()], [[], []]);
  bind('b', 'after dispose');
  press(target, 'b');
  assert.deepEqual(fired, [], 'disposing detaches');
});
