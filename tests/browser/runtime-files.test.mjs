// File intake, file system access, download, clipboard and the local store in Chromium, under
// the app's security headers.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { closeBrowser } from './support/browser.mjs';
import { hardenedPage, hardenedResult, loadServices, openServices, page, serveWeb } from './support/services.mjs';

const INTAKE = page(`
  <section id="target"><h2>Converter</h2>
    <div id="zone" role="button"><span id="child">Drop Markdown files here</span></div>
  </section>
  <input type="file" id="input" multiple hidden>`);

// Runs the clipboard at load, from the page's own script: no user gesture lends it permission.
const CLIPBOARD_CHECK = `
  import { clipboard } from '/runtime/clipboard.js';
  const c = clipboard.factory();
  const outcome = (p) => p.then((value) => ({ value: value ?? null }), (e) => ({ error: e.name }));
  window.clipboardResult = (async () => ({
    supported: c.isSupported(),
    set: await outcome(c.set('plain text')),
    get: await outcome(c.get()),
    setRich: await outcome(c.setRich({ html: '<b>bold</b>', text: Promise.resolve('bold') })),
    rich: await outcome(navigator.clipboard.read().then(async ([item]) => ({
      types: [...item.types].sort(),
      html: await (await item.getType('text/html')).text(),
      text: await (await item.getType('text/plain')).text(),
    }))),
  }))();`;

// Each file service once, in a page hardened as the app's pages are.
const HARDENED = hardenedPage('<div id="zone"></div><input type="file" id="input" hidden>',
  ['fileIntake', 'fsAccess', 'download', 'clipboard', 'storage', 'broadcastChannel'], `
    const got = [];
    const $ = (id) => document.getElementById(id);
    svc.fileIntake.create({ input: $('input'), zone: $('zone'), onFiles: (files, source) => got.push([files[0].name, source]) });
    const dt = new DataTransfer();
    dt.items.add(new File(['# a'], 'a.md'));
    $('zone').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: dt }));

    const root = await svc.fsAccess.opfs();
    const handle = await svc.fsAccess.getFileHandle(root, 'hardened.html', { create: true });
    await svc.fsAccess.write(handle, 'first');
    await svc.fsAccess.write(handle, ' second', { append: true });

    const notices = [];
    svc.storage.local.listen.add('n', (n) => notices.push(n));
    svc.storage.local.set('options', { theme: 'dark' });

    const a = svc.broadcastChannel.create('hardened');
    const b = svc.broadcastChannel.create('hardened');
    const message = new Promise((resolve) => b.on(resolve));
    a.post({ hello: 1 });

    svc.download.text('saved in a hardened page', 'hardened.txt');
    return {
      dropped: got,
      written: await svc.fsAccess.read(handle, { as: 'text' }),
      stored: svc.storage.local.get('options'),
      notices,
      message: await message,
      clipboard: svc.clipboard.isSupported(),
    };`);

let site;
before(async () => {
  site = await serveWeb({
    '/hardened-files.html': HARDENED.html,
    [HARDENED.path]: HARDENED.module,
    '/intake.html': INTAKE,
    '/blank.html': page(''),
    '/clipboard.html': page('<script type="module" src="/clipboard-check.js"></script>'),
    '/clipboard-check.js': { body: CLIPBOARD_CHECK },
    '/files/data.txt': { body: 'served bytes\n' },
  });
});
const opened = [];
after(async () => {
  await Promise.all(opened.map((o) => o.close()));
  await closeBrowser();
  await site.close();
});
async function open(path, options) {
  const o = await openServices(site, path, options);
  opened.push(o);
  return o;
}

// An intake over #input, #zone and #target that records each delivery in window.got.
async function intake(options = {}) {
  const o = await open('/intake.html', { services: ['fileIntake'] });
  await o.page.evaluate((opts) => {
    window.got = [];
    const $ = (id) => document.getElementById(id);
    window.intake = svc.fileIntake.create({
      input: $('input'), zone: $('zone'), dropTarget: $('target'), ...opts,
      onFiles: (files, source, entries) => window.got.push({
        names: files.map((f) => f.name),
        source,
        ...(entries ? { entries: entries.map((e) => [e.file.name, e.handle ? `${e.handle.kind}:${e.handle.name}` : null]) } : {}),
      }),
    });
    // Dispatches a drag event on an element; `dt` is a real DataTransfer or a stand-in.
    window.drag = (type, id, dt) => {
      const e = dt instanceof DataTransfer
        ? new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt })
        : Object.defineProperty(new Event(type, { bubbles: true, cancelable: true }), 'dataTransfer', { value: dt });
      $(id).dispatchEvent(e);
      return { prevented: e.defaultPrevented, attribute: $('target').getAttribute('data-dragover'),
        zone: $('zone').getAttribute('data-dragover') };
    };
    window.transfer = (names) => {
      const dt = new DataTransfer();
      for (const n of names) dt.items.add(new File([`# ${n}`], n, { type: 'text/markdown' }));
      return dt;
    };
  }, options);
  return o;
}
const got = (p) => p.evaluate(() => window.got);
const file = (name, text = `# ${name}\n`) => ({ name, mimeType: 'text/markdown', buffer: Buffer.from(text) });

test('the picker delivers the chosen files, the same file twice in a row as well', async () => {
  const { page: p } = await intake();
  for (const how of ['pick', 'Enter', ' ']) {
    const chooser = p.waitForEvent('filechooser');
    if (how === 'pick') await p.evaluate(() => window.intake.pick());
    else { await p.focus('#zone'); await p.keyboard.press(how === ' ' ? 'Space' : how); }
    await (await chooser).setFiles([file('notes.md')]);
  }
  const chooser = p.waitForEvent('filechooser');
  await p.evaluate(() => window.intake.pick());
  await (await chooser).setFiles([file('a.md'), file('b.markdown')]);
  await p.waitForFunction(() => window.got.length === 4);
  assert.deepEqual(await got(p), [
    { names: ['notes.md'], source: 'picker' },
    { names: ['notes.md'], source: 'picker' },
    { names: ['notes.md'], source: 'picker' },
    { names: ['a.md', 'b.markdown'], source: 'picker' },
  ]);
  assert.equal(await p.getAttribute('#zone', 'tabindex'), '0');
  assert.equal(await p.inputValue('#input'), '');
});

test('with handles asked for, picked files come with entries that have none', async () => {
  const { page: p } = await intake({ dropHandles: true });
  const chooser = p.waitForEvent('filechooser');
  await p.evaluate(() => window.intake.pick());
  await (await chooser).setFiles([file('a.md')]);
  await p.waitForFunction(() => window.got.length === 1);
  assert.deepEqual(await got(p), [{ names: ['a.md'], source: 'picker', entries: [['a.md', null]] }]);
});

test('a drag of files over the target and its children keeps the attribute on until it leaves or drops', async () => {
  const { page: p } = await intake();
  const steps = await p.evaluate(() => {
    const dt = window.transfer(['a.md', 'b.md', 'c.md']);
    const out = [];
    const step = (type, id) => out.push([type, id, window.drag(type, id, dt)]);
    step('dragenter', 'target');
    step('dragover', 'target');
    // A constructed transfer ignores drop effects; a stand-in shows the one asked for.
    const standIn = { types: ['Files'], dropEffect: 'none' };
    window.drag('dragover', 'target', standIn);
    out.push(['dropEffect', standIn.dropEffect]);
    step('dragenter', 'child'); // entering a child comes before leaving its parent
    step('dragleave', 'target');
    step('dragover', 'child');
    step('dragenter', 'zone');
    step('dragleave', 'child');
    step('dragleave', 'zone');
    step('dragleave', 'target'); // one leave too many does not go below zero
    step('dragenter', 'target');
    step('drop', 'child');
    return out;
  });
  const on = (prevented) => ({ prevented, attribute: 'true', zone: 'true' });
  const off = (prevented) => ({ prevented, attribute: 'false', zone: 'false' });
  assert.deepEqual(steps, [
    ['dragenter', 'target', on(true)],
    ['dragover', 'target', on(true)],
    ['dropEffect', 'copy'],
    ['dragenter', 'child', on(true)],
    ['dragleave', 'target', on(false)],
    ['dragover', 'child', on(true)],
    ['dragenter', 'zone', on(true)],
    ['dragleave', 'child', on(false)],
    ['dragleave', 'zone', off(false)],
    ['dragleave', 'target', off(false)],
    ['dragenter', 'target', on(true)],
    ['drop', 'child', off(true)],
  ]);
  assert.deepEqual(await got(p), [{ names: ['a.md', 'b.md', 'c.md'], source: 'drop' }]);
});

test('a drag of text is left alone', async () => {
  const { page: p } = await intake();
  const steps = await p.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', 'selected words');
    return ['dragenter', 'dragover', 'drop'].map((type) => window.drag(type, 'zone', dt));
  });
  assert.deepEqual(steps, Array(3).fill({ prevented: false, attribute: null, zone: null }));
  assert.deepEqual(await got(p), []);
});

test('a drop with handles keeps file handles, drops folders, and tolerates handles that fail', async () => {
  const { page: p } = await intake({ dropHandles: true, dragoverAttribute: 'data-over' });
  const result = await p.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const folder = await root.getDirectoryHandle('folder', { create: true });
    const handle = await root.getFileHandle('a.md', { create: true });
    const item = (name, getAsFileSystemHandle) => ({
      kind: 'file', getAsFile: () => new File([''], name), ...(getAsFileSystemHandle ? { getAsFileSystemHandle } : {}),
    });
    const mixed = {
      types: ['Files'],
      files: [],
      items: [
        item('a.md', async () => handle),
        item('folder', async () => folder),
        item('b.md', () => Promise.reject(new Error('gone'))),
        item('c.md', () => { throw new Error('refused'); }),
        item('d.md'),
        { kind: 'string', getAsFile: () => null },
        { kind: 'file', getAsFile: () => null },
      ],
    };
    const onlyFolder = { types: ['Files'], files: [new File([''], 'folder')], items: [item('folder', async () => folder)] };
    const noItems = { types: ['Files'], files: [new File(['x'], 'x.md')] };
    const drops = [window.drag('drop', 'zone', mixed), window.drag('drop', 'zone', onlyFolder)];
    const direct = await svc.fileIntake.fromDataTransfer(noItems);
    await new Promise((r) => setTimeout(r, 50));
    return {
      prevented: drops.map((d) => d.prevented),
      attribute: document.getElementById('zone').getAttribute('data-over'),
      direct: direct.map((e) => [e.file.name, e.handle]),
    };
  });
  assert.deepEqual(result, { prevented: [true, true], attribute: 'false', direct: [['x.md', null]] });
  assert.deepEqual(await got(p), [{
    names: ['a.md', 'b.md', 'c.md', 'd.md'],
    source: 'drop',
    entries: [['a.md', 'file:a.md'], ['b.md', null], ['c.md', null], ['d.md', null]],
  }], 'the drop of a folder alone delivers nothing');
});

test('dispose removes every listener, ends a drag in progress and stops a drop still gathering handles', async () => {
  const { page: p } = await intake({ dropHandles: true });
  const result = await p.evaluate(async () => {
    let release;
    const late = new Promise((r) => { release = r; });
    const slow = { types: ['Files'], files: [], items: [{ kind: 'file', getAsFile: () => new File([''], 'slow.md'), getAsFileSystemHandle: () => late }] };
    window.drag('dragenter', 'target', window.transfer(['a.md']));
    window.drag('drop', 'target', slow);
    window.drag('dragenter', 'target', window.transfer(['a.md']));
    const during = document.getElementById('target').getAttribute('data-dragover');
    window.intake.dispose();
    window.intake.dispose();
    release(null);
    await new Promise((r) => setTimeout(r, 50));
    const after = window.drag('drop', 'target', window.transfer(['b.md']));
    document.getElementById('input').dispatchEvent(new Event('change'));
    return { during, after };
  });
  assert.deepEqual(result, { during: 'true', after: { prevented: false, attribute: 'false', zone: 'false' } });
  const chooser = p.waitForEvent('filechooser', { timeout: 500 }).then(() => 'opened', () => 'none');
  await p.evaluate(() => { window.intake.pick(); window.intake.focus(); });
  await p.focus('#zone');
  await p.keyboard.press('Enter');
  assert.equal(await chooser, 'none');
  assert.deepEqual(await got(p), []);
});

test('create refuses a missing input or handler', async () => {
  const { page: p } = await open('/intake.html', { services: ['fileIntake'] });
  const outcomes = await p.evaluate(() => {
    const input = document.getElementById('input');
    const cases = [undefined, {}, { onFiles() {} }, { input: {}, onFiles() {} }, { input }, { input, onFiles: 'x' }];
    return cases.map((c) => {
      try { svc.fileIntake.create(c); return 'created'; } catch (e) { return `${e.name}: ${e.message}`; }
    });
  });
  const noInput = 'TypeError: fileIntake.create: input is required';
  const noHandler = 'TypeError: fileIntake.create: onFiles must be a function';
  assert.deepEqual(outcomes, [noInput, noInput, noInput, noInput, noHandler, noHandler]);
});

test('writing to a file replaces its content, or appends to it when asked exactly', async () => {
  const { page: p, violations } = await open('/blank.html', { services: ['fsAccess'] });
  const result = await p.evaluate(async () => {
    const fs = svc.fsAccess;
    const root = await fs.opfs();
    const same = root === await fs.opfs();
    const h = await fs.getFileHandle(root, 'page.html', { create: true });
    const texts = [];
    await fs.write(h, 'a much longer first version');
    texts.push(await fs.read(h, { as: 'text' }));
    await fs.write(h, 'short');
    texts.push(await fs.read(h, { as: 'text' }));
    await fs.write(h, new TextEncoder().encode(' + more'), { append: true });
    texts.push(await fs.read(h, { as: 'text' }));
    await fs.write(h, new Blob(['replaced']), { append: 'yes' });
    texts.push(await fs.read(h, { as: 'text' }));
    const bytes = await fs.read(h);
    const stream = await fs.read(h, { as: 'stream' });
    const file = await fs.getFile(h);
    const sub = await fs.getDirectoryHandle(root, 'sub', { create: true });
    const listed = (await fs.list(root)).map((e) => [e.name, e.kind, e.handle.kind]).sort();
    await fs.remove(root, 'sub');
    const after = (await fs.list(root)).map((e) => e.name).sort();
    return {
      same, texts, bytes: [bytes instanceof Uint8Array, new TextDecoder().decode(bytes)],
      stream: await new Response(stream).text(), file: [file.name, file.size], listed, after, sub: sub.kind,
      support: fs.support(),
    };
  });
  assert.deepEqual(result, {
    same: true,
    texts: ['a much longer first version', 'short', 'short + more', 'replaced'],
    bytes: [true, 'replaced'],
    stream: 'replaced',
    file: ['page.html', 8],
    listed: [['page.html', 'file', 'file'], ['sub', 'directory', 'directory']],
    after: ['page.html'],
    sub: 'directory',
    support: { fsa: true, opfs: true, writableStreams: true },
  });
  assert.deepEqual(await violations(), []);
});

test('file system access refuses what is not a handle, and answers a cancelled picker with nothing', async () => {
  const { page: p } = await open('/blank.html', { services: ['fsAccess'] });
  const result = await p.evaluate(async () => {
    const fs = svc.fsAccess;
    const outcome = (promise) => promise.then((v) => (Array.isArray(v) ? v : v ?? null), (e) => `${e.name}: ${e.message}`);
    const calls = {};
    const abort = () => Promise.reject(new DOMException('The user aborted a request.', 'AbortError'));
    window.showSaveFilePicker = (o) => { calls.save = o; return abort(); };
    window.showOpenFilePicker = (o) => { calls.open = o; return abort(); };
    window.showDirectoryPicker = abort;
    const cancelled = [
      await outcome(fs.pickSave({ suggestedName: 'notes.html' })),
      await outcome(fs.pickFile()),
      await outcome(fs.pickFiles({ multiple: false })),
      await outcome(fs.pickDirectory()),
    ];
    window.showSaveFilePicker = () => Promise.reject(new DOMException('blocked', 'SecurityError'));
    window.showOpenFilePicker = async (o) => (o.multiple ? ['h1', 'h2'] : ['h1']);
    const answered = [
      await outcome(fs.pickSave()), await outcome(fs.pickFile()), await outcome(fs.pickFiles()),
    ];
    window.showSaveFilePicker = undefined;
    window.showOpenFilePicker = undefined;
    const unsupported = [await outcome(fs.pickSave()), await outcome(fs.pickFiles()), fs.support().fsa];
    const invalid = [];
    for (const [op, args] of [['write', [{}, 'x']], ['read', [null]], ['getFile', ['x']],
      ['getFileHandle', [{}, 'a']], ['getDirectoryHandle', [null, 'a']], ['list', [{}]], ['remove', [undefined, 'a']]]) {
      invalid.push(await outcome(fs[op](...args)));
    }
    return { cancelled, calls, answered, unsupported, invalid };
  });
  assert.deepEqual(result, {
    cancelled: [null, null, [], null],
    calls: { save: { suggestedName: 'notes.html' }, open: { multiple: true } },
    answered: ['SecurityError: blocked', 'h1', ['h1', 'h2']],
    unsupported: ['Error: fsAccess: File System Access API not supported',
      'Error: fsAccess: File System Access API not supported', false],
    invalid: [
      'TypeError: fsAccess.write: invalid handle (FileSystemFileHandle expected)',
      'TypeError: fsAccess.read: invalid handle (FileSystemFileHandle expected)',
      'TypeError: fsAccess.getFile: invalid handle',
      'TypeError: fsAccess.getFileHandle: invalid dirHandle',
      'TypeError: fsAccess.getDirectoryHandle: invalid dirHandle',
      'TypeError: fsAccess.list: invalid dirHandle',
      'TypeError: fsAccess.remove: invalid dirHandle',
    ],
  });
});

test('downloads arrive under their names with their content, leaving no link or object address behind', async () => {
  const { page: p, violations } = await open('/blank.html', { services: ['download'] });
  await p.evaluate(() => {
    window.addresses = { made: [], revoked: [] };
    const { createObjectURL, revokeObjectURL } = URL;
    URL.createObjectURL = (b) => { const u = createObjectURL(b); window.addresses.made.push(u); return u; };
    URL.revokeObjectURL = (u) => { window.addresses.revoked.push(u); revokeObjectURL(u); };
  });
  const cases = [
    ['text', ['# Titre\n\nÉté', 'notes.md'], 'notes.md', '# Titre\n\nÉté'],
    ['text', ['<!doctype html>', 'page.html', 'text/html;charset=utf-8'], 'page.html', '<!doctype html>'],
    ['bytes', [[0, 1, 2, 255], 'data.bin'], 'data.bin', Buffer.from([0, 1, 2, 255])],
    ['blob', ['blob text', 'b.txt'], 'b.txt', 'blob text'],
    ['url', ['/files/data.txt', 'renamed.txt'], 'renamed.txt', 'served bytes\n'],
  ];
  for (const [method, args, name, content] of cases) {
    const arrived = p.waitForEvent('download');
    await p.evaluate(([m, a]) => {
      if (m === 'bytes') a[0] = new Uint8Array(a[0]);
      if (m === 'blob') a[0] = new Blob([a[0]]);
      svc.download[m](...a);
    }, [method, args]);
    const d = await arrived;
    assert.equal(d.suggestedFilename(), name, method);
    const body = readFileSync(await d.path());
    assert.deepEqual(body, Buffer.isBuffer(content) ? content : Buffer.from(content), method);
  }
  const left = await p.evaluate(() => ({ links: document.querySelectorAll('a').length, ...window.addresses }));
  assert.equal(left.links, 0);
  assert.equal(left.made.length, 4);
  assert.deepEqual(left.revoked, left.made);
  assert.deepEqual(await violations(), []);
});

test('the clipboard works when the page may use it and rejects when it may not', async () => {
  const run = async (permissions) => {
    const { page: p } = await open('/clipboard.html', { permissions });
    return p.evaluate(() => window.clipboardResult);
  };
  const supported = { read: true, write: true, richWrite: true, share: false };
  assert.deepEqual(await run(['clipboard-read', 'clipboard-write']), {
    supported,
    set: { value: null },
    get: { value: 'plain text' },
    setRich: { value: null },
    rich: { value: { types: ['text/html', 'text/plain'], html: '<b>bold</b>', text: 'bold' } },
  });
  assert.deepEqual(await run([]), {
    supported,
    set: { error: 'NotAllowedError' },
    get: { error: 'NotAllowedError' },
    setRich: { error: 'NotAllowedError' },
    rich: { error: 'NotAllowedError' },
  });
});

test('a rich write without the platform support rejects with its own text', async () => {
  const { page: p } = await open('/blank.html', { services: ['clipboard'] });
  const result = await p.evaluate(async () => {
    window.ClipboardItem = undefined;
    return {
      supported: svc.clipboard.isSupported().richWrite,
      error: await svc.clipboard.setRich({ html: 'x', text: 'x' }).then(() => 'written', (e) => e.message),
    };
  });
  assert.deepEqual(result, {
    supported: false,
    error: 'clipboard: rich write unsupported (navigator.clipboard.write or ClipboardItem missing)',
  });
});

test('stored values read back as written, and bare text that is not JSON reads as itself', async () => {
  const { page: p } = await open('/blank.html', { services: ['storage'] });
  const result = await p.evaluate(() => {
    const { local, session, isSupported } = svc.storage;
    local.clear();
    local.set('lang', 'fr');
    local.set('options', { theme: 'dark', toc: true, widths: [1, 2] });
    localStorage.setItem('bare', 'fr');
    localStorage.setItem('number', '42');
    session.set('only-here', 1);
    const read = ['lang', 'options', 'bare', 'number', 'missing', 'only-here'].map((k) => [k, local.get(k) ?? 'nothing', local.has(k)]);
    const before = { keys: local.keys().sort(), length: local.length, raw: localStorage.getItem('lang') };
    local.del('lang');
    local.del('missing');
    const afterDel = local.keys().sort();
    local.clear();
    return { isSupported, read, before, afterDel, afterClear: [local.keys(), local.length], session: session.keys() };
  });
  assert.deepEqual(result, {
    isSupported: true,
    read: [
      ['lang', 'fr', true], ['options', { theme: 'dark', toc: true, widths: [1, 2] }, true], ['bare', 'fr', true],
      ['number', 42, true], ['missing', 'nothing', false], ['only-here', 'nothing', false],
    ],
    before: { keys: ['bare', 'lang', 'number', 'options'], length: 4, raw: '"fr"' },
    afterDel: ['bare', 'number', 'options'],
    afterClear: [[], 0],
    session: ['only-here'],
  });
});

// Records every notice a page's listeners receive in window.notices.
const listen = (p, area = 'local', id = 'log') => p.evaluate(([a, i]) => {
  window.notices ??= [];
  svc.storage[a].listen.add(i, (n) => window.notices.push({ area: a, ...n }));
}, [area, id]);
const notices = (p, count) => p.waitForFunction((n) => window.notices.length >= n, count)
  .then(() => p.evaluate(() => window.notices.splice(0)));

test('changes reach this window\'s listeners and, through the channel, other windows\'', async () => {
  const o = await open('/blank.html', { services: ['storage'] });
  const a = o.page;
  const b = await o.newPage();
  for (const p of [a, b]) await listen(p);
  await listen(a, 'session');
  await listen(b, 'session');
  await a.evaluate(() => {
    const { local, session } = svc.storage;
    local.set('lang', 'fr');
    local.del('lang');
    local.clear();
    session.set('tab', 2);
  });
  const expected = (cross) => [
    { area: 'local', type: 'set', key: 'lang', value: 'fr', cross },
    { area: 'local', type: 'del', key: 'lang', value: undefined, cross },
    { area: 'local', type: 'clear', key: undefined, value: undefined, cross },
  ];
  assert.deepEqual(await notices(a, 4), [...expected(false), { area: 'session', type: 'set', key: 'tab', value: 2, cross: false }]);
  assert.deepEqual(await notices(b, 3), expected(true), 'the session store notifies its own window only');

  // A listener under the same identifier replaces the earlier one; the last one removed closes
  // the channel.
  await b.evaluate(() => svc.storage.local.listen.add('log', (n) => window.notices.push({ replaced: n.key })));
  await a.evaluate(() => svc.storage.local.set('one', 1));
  assert.deepEqual(await notices(b, 1), [{ replaced: 'one' }]);
  await b.evaluate(() => svc.storage.local.listen.del('log'));
  await a.evaluate(() => svc.storage.local.set('two', 2));
  await a.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  assert.deepEqual(await b.evaluate(() => window.notices), []);
});

test('a namespace names the channel, and configure must come before the first listener', async () => {
  const o = await open('/blank.html', { services: ['storage'] });
  const a = o.page;
  const b = await o.newPage();
  const errors = await a.evaluate(() => [
    { namespace: 'a:b' }, { namespace: 5 }, { crossTab: 'yes' }, { namespace: 'ok', crossTab: 1 },
  ].map((c) => { try { svc.storage.configure(c); return 'accepted'; } catch (e) { return `${e.name}: ${e.message}`; } }));
  assert.deepEqual(errors, [
    'TypeError: storage: namespace must be a string without ":"',
    'TypeError: storage: namespace must be a string without ":"',
    'TypeError: storage: crossTab must be a boolean',
    'TypeError: storage: crossTab must be a boolean',
  ]);
  await a.evaluate(() => svc.storage.configure({ namespace: 'docs', crossTab: true }));
  await listen(a);
  const late = await a.evaluate(() => {
    try { svc.storage.configure({ namespace: 'other' }); return 'accepted'; } catch (e) { return e.message; }
  });
  assert.equal(late, 'storage: configure must be called before any listen.add');
  // Raw channels in the other window: one under the namespace reaches the listener, the
  // default one does not; and the listener's own window posts under the namespace.
  await b.evaluate(() => {
    window.seen = [];
    window.docs = new BroadcastChannel('storage:docs:local');
    window.docs.onmessage = (e) => window.seen.push(e.data);
    new BroadcastChannel('storage:local').postMessage({ type: 'set', key: 'wrong', value: 0 });
    window.docs.postMessage({ type: 'set', key: 'right', value: 1 });
  });
  assert.deepEqual(await notices(a, 1), [{ area: 'local', type: 'set', key: 'right', value: 1, cross: true }]);
  await a.evaluate(() => svc.storage.local.del('x'));
  await b.waitForFunction(() => window.seen.length === 1);
  assert.deepEqual(await b.evaluate(() => window.seen), [{ type: 'del', key: 'x', value: undefined }]);
  assert.deepEqual(await a.evaluate(() => window.notices), [{ area: 'local', type: 'del', key: 'x', value: undefined, cross: false }],
    'nothing from the default channel');
});

test('without broadcast channels, the window\'s storage events carry changes from other windows', async () => {
  const o = await open('/blank.html');
  const a = o.page;
  await a.evaluate(() => { delete window.BroadcastChannel; });
  await loadServices(a, ['storage']);
  await listen(a);
  // Another window starting its store probes the area; that is no change to report.
  const b = await o.newPage('/blank.html', ['storage']);
  await b.evaluate(() => {
    svc.storage.local.set('lang', 'fr');
    localStorage.setItem('bare', 'text');
    svc.storage.local.del('lang');
    svc.storage.session.set('tab', 1);
    svc.storage.local.clear();
  });
  assert.deepEqual(await notices(a, 4), [
    { area: 'local', type: 'set', key: 'lang', value: 'fr', cross: true },
    { area: 'local', type: 'set', key: 'bare', value: 'text', cross: true },
    { area: 'local', type: 'del', key: 'lang', value: undefined, cross: true },
    { area: 'local', type: 'clear', key: undefined, value: undefined, cross: true },
  ]);
  await a.evaluate(() => svc.storage.local.listen.del('log'));
  await b.evaluate(() => svc.storage.local.set('late', 1));
  await a.evaluate(() => new Promise((r) => setTimeout(r, 200)));
  assert.deepEqual(await a.evaluate(() => window.notices), [], 'the last listener removed stops listening');
});

test('storage that refuses writes is absent, and a write that fails passes its error on', async () => {
  const o = await open('/blank.html');
  const result = await o.page.evaluate(async () => {
    const { storage } = await import('/runtime/storage.js');
    const { broadcastChannel } = await import('/runtime/broadcast_channel.js');
    const make = () => storage.factory(broadcastChannel.factory());
    const working = make();
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); };
    const refused = make();
    let error;
    try { working.local.set('k', 'v'); } catch (e) { error = e.name; }
    Storage.prototype.setItem = setItem;
    return { local: refused.local, session: refused.session, isSupported: refused.isSupported, error };
  });
  assert.deepEqual(result, { local: null, session: null, isSupported: false, error: 'QuotaExceededError' });
});

test('broadcast channels deliver to every listener of another channel of the same name', async () => {
  const o = await open('/blank.html', { services: ['broadcastChannel'] });
  const logged = [];
  o.page.on('console', (m) => { if (m.type() === 'error') logged.push(m.text()); });
  const result = await o.page.evaluate(async () => {
    const bc = svc.broadcastChannel;
    const sender = bc.create('news');
    const receiver = bc.create('news');
    const got = [];
    const wait = () => new Promise((r) => setTimeout(r, 100));
    receiver.on(() => { throw new Error('bad listener'); });
    const remove = receiver.on((m) => got.push(['second', m]));
    const third = (m) => got.push(['third', m]);
    receiver.on(third);
    sender.post({ n: 1 });
    await wait();
    remove();
    receiver.off(third);
    sender.post({ n: 2 });
    await wait();
    receiver.on((m) => got.push(['after close', m]));
    receiver.close();
    receiver.close();
    sender.post({ n: 3 });
    sender.close();
    sender.post({ n: 4 });
    await wait();
    delete window.BroadcastChannel;
    const { broadcastChannel } = await import('/runtime/broadcast_channel.js');
    const without = broadcastChannel.factory();
    let error;
    try { without.create('x'); } catch (e) { error = e.message; }
    return { names: [sender.name, receiver.name], got, isSupported: [bc.isSupported, without.isSupported], error };
  });
  assert.deepEqual(result, {
    names: ['news', 'news'],
    got: [['second', { n: 1 }], ['third', { n: 1 }]],
    isSupported: [true, false],
    error: 'broadcastChannel: BroadcastChannel is not available in this environment',
  });
  // The throwing listener stays registered: it fails on both messages before the close.
  assert.equal(logged.length, 2, logged.join('\n'));
  for (const line of logged) assert.match(line, /^broadcastChannel listener error: .*bad listener/);
});

test('the file services work in a hardened page', async () => {
  const { page: p } = await open('/blank.html');
  const downloaded = p.waitForEvent('download');
  await p.goto(`${site.url}/hardened-files.html`);
  assert.deepEqual(await hardenedResult(p), {
    value: {
      dropped: [['a.md', 'drop']],
      written: 'first second',
      stored: { theme: 'dark' },
      notices: [{ type: 'set', key: 'options', value: { theme: 'dark' }, cross: false }],
      message: { hello: 1 },
      clipboard: { read: true, write: true, richWrite: true, share: false },
    },
  });
  const d = await downloaded;
  assert.equal(d.suggestedFilename(), 'hardened.txt');
  assert.equal(readFileSync(await d.path(), 'utf8'), 'saved in a hardened page');
});
