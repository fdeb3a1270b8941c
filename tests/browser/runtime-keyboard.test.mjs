// Key bindings, announcements, ARIA setters and named listeners in Chromium, under the app's
// security headers.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser } from './support/browser.mjs';
import { hardenedPage, hardenedResult, openServices, page, serveWeb } from './support/services.mjs';

const PAGE = page(`
  <input id="outside">
  <section id="app"><input id="field"><button id="button">Save</button>
    <ul id="list"><li class="row" id="r1"><button class="remove" id="b1"><span id="s1">x</span></button></li>
      <li class="row" id="r2"><button class="remove" id="b2">x</button></li></ul>
  </section>`);

// The services in a page hardened as the app's pages are: key presses and clicks land in #log.
const HARDENED = hardenedPage('<section id="app"><input id="field"><button id="go">Go</button></section><pre id="log"></pre>',
  ['keybindings', 'a11y', 'events', 'eventBus'], `
    const log = (text) => document.getElementById('log').append(text + '\\n');
    const binder = svc.keybindings.create({ target: document.getElementById('app'), chordTimeout: 2000 });
    binder.bind('Ctrl+S', () => { log('save'); svc.a11y.announce('Saved'); });
    binder.bind('g g', () => log('chord'));
    binder.attach();
    const bus = svc.eventBus.create();
    bus.on('ui:*', (payload, topic) => log(topic + ' ' + payload));
    svc.events.delegate('go', document.getElementById('app'), 'click', 'button', function () { bus.emit('ui:clicked', this.id); });
    svc.events.autoCleanup();
    return 'ready';`);

let site;
before(async () => {
  site = await serveWeb({ '/keys.html': PAGE, '/hardened-keys.html': HARDENED.html, [HARDENED.path]: HARDENED.module });
});
const opened = [];
after(async () => {
  await Promise.all(opened.map((o) => o.close()));
  await closeBrowser();
  await site.close();
});
async function open(services, options) {
  const o = await openServices(site, '/keys.html', { services, ...options });
  opened.push(o);
  return o;
}

// A binder on the section; each binding records its label and whether the press was a repeat.
async function keys(bindings, createOptions = {}) {
  const o = await open(['keybindings']);
  await o.page.evaluate(([list, opts]) => {
    window.fired = [];
    window.binder = svc.keybindings.create({ target: document.getElementById('app'), ...opts });
    for (const [combo, label, options] of list) {
      window.binder.bind(combo, (e) => window.fired.push(label + (e.repeat ? ' (repeat)' : '')), options);
    }
    window.binder.attach();
    // Seen after the binder, on the way up: was the default action taken away?
    window.prevented = [];
    document.addEventListener('keydown', (e) => {
      if (!['Control', 'Shift', 'Alt', 'Meta'].includes(e.key)) window.prevented.push(e.defaultPrevented);
    });
  }, [bindings, createOptions]);
  return o.page;
}
const fired = (p) => p.evaluate(() => window.fired.splice(0));

test('real key presses inside the bound element fire their bindings', async () => {
  const p = await keys([['Ctrl+O', 'open'], ['Ctrl+S', 'save'], ['F1', 'help'], ['Space', 'space'],
    ['Ctrl+Plus', 'zoom'], ['Shift+Tab', 'back', { preventDefault: false }]]);
  await p.focus('#field');
  for (const k of ['Control+o', 'Control+Shift+O', 'Control+s', 'F1', 'Space', 'Control+Shift+Equal', 'Control+NumpadAdd', 'Shift+Tab']) {
    await p.keyboard.press(k);
  }
  assert.deepEqual(await fired(p), ['open', 'save', 'help', 'space', 'zoom', 'zoom', 'back']);
  assert.deepEqual(await p.evaluate(() => window.prevented), [true, false, true, true, true, true, true, false]);
  await p.focus('#outside');
  await p.keyboard.press('Control+o');
  assert.deepEqual(await fired(p), [], 'nothing fires while focus is outside the element');
});

test('a held key fires once; a binding that allows repeats fires on each', async () => {
  const p = await keys([['F1', 'help'], ['ArrowDown', 'down', { repeat: true }]]);
  await p.focus('#field');
  for (const k of ['F1', 'ArrowDown']) {
    for (let i = 0; i < 3; i += 1) await p.keyboard.down(k);
    await p.keyboard.up(k);
  }
  assert.deepEqual(await fired(p), ['help', 'down', 'down (repeat)', 'down (repeat)']);
});

test('letters follow key positions, not the layout\'s characters', async () => {
  const p = await keys([['Ctrl+O', 'open'], ['Ctrl+A', 'all'], ['Ctrl+Q', 'quit']]);
  const out = await p.evaluate(() => {
    const field = document.getElementById('field');
    // A French layout: the key in the A position types q, and the O key still types o.
    for (const [key, code] of [['q', 'KeyA'], ['o', 'KeyO'], ['a', 'KeyQ']]) {
      field.dispatchEvent(new KeyboardEvent('keydown', { key, code, ctrlKey: true, bubbles: true, cancelable: true }));
    }
    return window.fired.splice(0);
  });
  assert.deepEqual(out, ['all', 'open', 'quit']);
});

test('a chord fires on two quick presses only, and another key in between is handled normally', async () => {
  const p = await keys([['g g', 'top'], ['x', 'x']], { chordTimeout: 300 });
  await p.focus('#field');
  await p.keyboard.press('g');
  await p.keyboard.press('g');
  await p.keyboard.press('g');
  await p.keyboard.press('x');
  await p.keyboard.press('g');
  await p.waitForTimeout(450);
  await p.keyboard.press('g');
  assert.deepEqual(await fired(p), ['top', 'x']);
});

test('with a context pushed, bindings without context wait until it is popped', async () => {
  const p = await keys([['Escape', 'global'], ['Escape', 'paste form', { context: 'paste' }]]);
  await p.focus('#field');
  await p.keyboard.press('Escape');
  await p.evaluate(() => window.binder.pushContext('paste'));
  await p.keyboard.press('Escape');
  await p.evaluate(() => window.binder.popContext());
  await p.keyboard.press('Escape');
  await p.evaluate(() => window.binder.detach());
  await p.keyboard.press('Escape');
  assert.deepEqual(await fired(p), ['global', 'paste form', 'global']);
});

// Every text the live regions take, in order (read from the mutations: by the time an observer
// runs, the region may hold a later text).
const watchRegions = (p) => p.evaluate(() => {
  window.heard = [];
  new MutationObserver((records) => {
    for (const r of records) {
      const level = r.target.dataset?.fwA11y;
      if (level) for (const n of r.addedNodes) if (n.nodeType === Node.TEXT_NODE) window.heard.push(`${level}: ${n.data}`);
    }
  }).observe(document.body, { childList: true, subtree: true });
});
const regions = (p) => p.evaluate(() => [...document.querySelectorAll('[data-fw-a11y]')].map((r) => {
  const box = r.getBoundingClientRect();
  const cs = getComputedStyle(r);
  return {
    level: r.dataset.fwA11y, live: r.getAttribute('aria-live'), atomic: r.getAttribute('aria-atomic'),
    role: r.getAttribute('role'), last: r === document.body.lastElementChild || r.nextElementSibling?.dataset.fwA11y !== undefined,
    size: [box.width, box.height], position: cs.position, overflow: cs.overflow, clip: cs.clip,
    whiteSpace: cs.whiteSpace, border: cs.borderTopWidth, text: r.textContent,
  };
}));

test('announcements go to hidden live regions, and the same text twice is heard twice', async () => {
  const o = await open(['a11y']);
  const p = o.page;
  await watchRegions(p);
  // The repeated text is taken away first and comes back a moment later: a change to read out.
  const between = await p.evaluate(async () => {
    svc.a11y.announce('Page built');
    await Promise.resolve();
    svc.a11y.announce('Page built');
    svc.a11y.announce('Could not save', 'assertive');
    return document.querySelector('[data-fw-a11y=polite]').textContent;
  });
  assert.equal(between, '');
  await p.waitForFunction(() => window.heard.filter((h) => h.endsWith('Could not save')).length === 1);
  assert.deepEqual(await p.evaluate(() => window.heard),
    ['polite: Page built', 'polite: Page built', 'assertive: Could not save']);
  const hidden = { size: [1, 1], position: 'absolute', overflow: 'hidden', clip: 'rect(0px, 0px, 0px, 0px)', whiteSpace: 'nowrap', border: '0px', last: true };
  assert.deepEqual(await regions(p), [
    { level: 'polite', live: 'polite', atomic: 'true', role: 'status', ...hidden, text: 'Page built' },
    { level: 'assertive', live: 'assertive', atomic: 'true', role: 'alert', ...hidden, text: 'Could not save' },
  ]);
  assert.deepEqual(await o.violations(), [], 'the hiding style passes the page policy');

  await p.evaluate(() => svc.a11y.clearAnnouncements());
  assert.deepEqual((await regions(p)).map((r) => r.text), ['', '']);
  await p.evaluate(() => document.querySelector('[data-fw-a11y=polite]').remove());
  await p.evaluate(() => svc.a11y.announce('Again'));
  await p.waitForFunction(() => document.querySelector('[data-fw-a11y=polite]')?.textContent === 'Again');
  assert.deepEqual((await regions(p)).map((r) => [r.level, r.text]), [['assertive', ''], ['polite', 'Again']]);
});

test('ARIA setters', async () => {
  const o = await open(['a11y']);
  const result = await o.page.evaluate(() => {
    const { aria, labelledBy, describedBy, setRole, removeRole } = svc.a11y;
    const el = document.getElementById('button');
    const attrs = () => Object.fromEntries([...el.attributes].filter((a) => a.name !== 'id').map((a) => [a.name, a.value]));
    const steps = [];
    aria(el, { expanded: true, 'aria-controls': 'list', hidden: false, label: 'Save page', busy: null });
    steps.push(attrs());
    aria(el, { expanded: false, label: undefined, pressed: 'mixed' });
    steps.push(attrs());
    labelledBy(el, 'field', document.getElementById('list'));
    describedBy(el, ['r1', 'r2']);
    setRole(el, 'switch');
    steps.push(attrs());
    labelledBy(el);
    describedBy(el, document.createElement('span'));
    setRole(el, 'menuitem');
    removeRole(el);
    steps.push(attrs());
    setRole(el, 'tab');
    setRole(el, false);
    steps.push(attrs());
    return steps;
  });
  assert.deepEqual(result, [
    { 'aria-expanded': 'true', 'aria-controls': 'list', 'aria-label': 'Save page' },
    { 'aria-controls': 'list', 'aria-pressed': 'mixed' },
    { 'aria-controls': 'list', 'aria-pressed': 'mixed', 'aria-labelledby': 'field list', 'aria-describedby': 'r1 r2', role: 'switch' },
    { 'aria-controls': 'list', 'aria-pressed': 'mixed' },
    { 'aria-controls': 'list', 'aria-pressed': 'mixed' },
  ]);
});

test('reduced motion follows the reader\'s setting', async () => {
  const o = await open(['a11y']);
  const answers = [];
  for (const reducedMotion of ['reduce', 'no-preference']) {
    await o.page.emulateMedia({ reducedMotion });
    answers.push(await o.page.evaluate(() => svc.a11y.prefersReducedMotion()));
  }
  assert.deepEqual(answers, [true, false]);
});

test('named listeners: a name holds one listener, and scopes clear only their own', async () => {
  const o = await open(['events']);
  const result = await o.page.evaluate(() => {
    const ev = svc.events;
    const log = [];
    const button = document.getElementById('button');
    ev.on('save', button, 'click', () => log.push('first'));
    ev.on('save', button, 'click', () => log.push('second'));
    ev.on('capture', document, 'click', () => log.push('capture'), { capture: true });
    button.click();
    ev.off('capture');
    const files = ev.scope('files');
    files.on('save', button, 'click', () => log.push('scoped'));
    files.on('other', button, 'click', () => log.push('scoped other'));
    button.click();
    const has = [ev.has('save'), ev.has('files:save'), files.has('save'), ev.has('capture')];
    files.clear();
    button.click();
    ev.clear();
    button.click();
    return { log, has, after: [ev.has('save'), files.has('other')] };
  });
  assert.deepEqual(result, {
    log: ['capture', 'second', 'second', 'scoped', 'scoped other', 'second'],
    has: [true, true, true, false],
    after: [false, false],
  });
});

test('custom events: emit, and ready-made events kept under a name', async () => {
  const o = await open(['events']);
  const result = await o.page.evaluate(() => {
    const ev = svc.events;
    const seen = [];
    const app = document.getElementById('app');
    app.addEventListener('pw:change', (e) => {
      seen.push({ detail: e.detail, bubbles: e.bubbles, cancelable: e.cancelable, composed: e.composed, at: e.target.id });
      e.preventDefault();
    });
    const results = [
      ev.emit(document.getElementById('field'), 'pw:change', { n: 1 }),
      ev.emit(app, 'pw:change', 2, { bubbles: false, cancelable: true, composed: true }),
    ];
    ev.emit(document.getElementById('field'), 'pw:change', 'lost', { bubbles: false });
    ev.preset('changed', app, 'pw:change', 'kept', { cancelable: true });
    results.push(ev.dispatch('changed'), ev.dispatch('changed', 'given'));
    ev.unset('changed');
    results.push(ev.dispatch('changed'));
    return { seen, results };
  });
  assert.deepEqual(result, {
    seen: [
      { detail: { n: 1 }, bubbles: true, cancelable: false, composed: false, at: 'field' },
      { detail: 2, bubbles: false, cancelable: true, composed: true, at: 'app' },
      { detail: 'kept', bubbles: true, cancelable: true, composed: false, at: 'app' },
      { detail: 'given', bubbles: true, cancelable: true, composed: false, at: 'app' },
    ],
    results: [true, false, false, false, false],
  });
});

test('delegation finds the nearest match below the root and calls the handler on it', async () => {
  const o = await open(['events']);
  const result = await o.page.evaluate(() => {
    const ev = svc.events;
    const hits = [];
    const list = document.getElementById('list');
    ev.delegate('rows', list, 'click', '.row, .remove', function (e) {
      hits.push([this.id, e.currentMatch.id, e.target.id]);
    });
    ev.delegate('root', list, 'click', 'ul', () => hits.push(['root matched']));
    for (const id of ['s1', 'b2', 'r1', 'list', 'app']) document.getElementById(id).click();
    return hits;
  });
  assert.deepEqual(result, [['b1', 'b1', 's1'], ['b2', 'b2', 'b2'], ['r1', 'r1', 'r1']]);
});

test('automatic clean-up drops the listeners of elements that leave the page', async () => {
  const o = await open(['events']);
  const result = await o.page.evaluate(async () => {
    const ev = svc.events;
    const settle = () => new Promise((r) => setTimeout(r, 0));
    const stop = ev.autoCleanup();
    const same = stop === ev.autoCleanup();
    const $ = (id) => document.getElementById(id);
    for (const id of ['b1', 'b2', 'field', 'outside']) ev.on(id, $(id), 'click', () => {});
    ev.on('window', window, 'resize', () => {});
    $('list').append($('r1')); // moved, still in the page
    $('r2').remove(); // takes b2 with it
    $('field').remove();
    await settle();
    const during = ['b1', 'b2', 'field', 'outside', 'window'].map((n) => ev.has(n));
    stop();
    $('outside').remove();
    await settle();
    return { same, during, stopped: ev.has('outside'), fresh: ev.autoCleanup() !== stop };
  });
  assert.deepEqual(result, { same: true, during: [true, false, false, true, true], stopped: true, fresh: true });
});

test('the keyboard, announcement and event services work in a hardened page', async () => {
  const { page: p } = await open([]);
  await p.goto(`${site.url}/hardened-keys.html`);
  assert.deepEqual(await hardenedResult(p), { value: 'ready' });
  await p.focus('#field');
  await p.keyboard.press('Control+s');
  await p.keyboard.press('g');
  await p.keyboard.press('g');
  await p.click('#go');
  await p.locator('[data-fw-a11y=polite]', { hasText: 'Saved' }).waitFor();
  // Main-world evaluation is refused in a hardened page; locators read through their own world.
  assert.equal(await p.locator('#log').textContent(), 'save\nchord\nui:clicked go\n');
});
