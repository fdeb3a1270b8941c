// The desktop program end to end: the real GTK/WebKit host (with its test probe) under Xvfb,
// launched twice. Skipped where the host is not built (PW_SHELL_PROBE names it).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const PROBE = process.env.PW_SHELL_PROBE;
const SHOTS = process.env.PW_SHELL_SCREENSHOTS;  // a folder to keep screenshots in, if set

// One run of the program; commands and answers are lines (see shell/tests/probe_main.cpp).
class Program {
  constructor(args, { cwd, env }) {
    this.lines = [];
    this.waiting = [];
    this.stderr = '';
    this.child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', PROBE, ...args], {
      cwd,
      env: { ...process.env, ...env, ASAN_OPTIONS: 'detect_leaks=0', WEBKIT_A11Y_BUS_ADDRESS: '' },
      stdio: ['pipe', 'pipe', 'pipe'],
      detached: true,  // its own process group, so that a failed test can end it whole
    });
    this.child.stderr.on('data', (chunk) => { this.stderr += chunk; });
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      this.lines.push(line);
      this.flush();
    });
    this.exited = new Promise((resolve) => this.child.on('exit', resolve));
  }

  flush() {
    for (const waiter of [...this.waiting]) {
      const at = this.lines.findIndex((line) => waiter.match(line));
      if (at < 0) continue;
      const [line] = this.lines.splice(at, 1);
      this.waiting.splice(this.waiting.indexOf(waiter), 1);
      clearTimeout(waiter.timer);
      waiter.resolve(line);
    }
  }

  next(prefix, timeout = 60000) {
    return new Promise((resolve, reject) => {
      const waiter = { match: (line) => line.startsWith(prefix), resolve };
      waiter.timer = setTimeout(() => {
        this.waiting.splice(this.waiting.indexOf(waiter), 1);
        reject(new Error(`no "${prefix}" within ${timeout} ms; stderr:\n${this.stderr}`));
      }, timeout);
      this.waiting.push(waiter);
      this.flush();
    });
  }

  async ask(command, prefix) {
    this.child.stdin.write(`${command}\n`);
    return this.next(prefix);
  }

  async eval(body) {
    this.child.stdin.write(`eval ${body.replace(/\n\s*/g, ' ')}\n`);
    const line = await this.next('result ');
    return JSON.parse(line.slice('result '.length));
  }

  // Polls a page expression until it is truthy.
  async until(expression, timeout = 90000) {
    const end = Date.now() + timeout;
    for (;;) {
      const value = await this.eval(`return (${expression});`);
      if (value) return value;
      if (Date.now() > end) throw new Error(`never true: ${expression}`);
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
  }

  async screenshot(name) {
    // Let the last frame reach the X server.
    await new Promise((resolve) => setTimeout(resolve, 700));
    const file = join(SHOTS ?? tmpdir(), `desktop-${name}.png`);
    await this.ask(`screenshot ${file}`, 'saved ');
    return file;
  }

  async close() {
    this.child.stdin.write('close\n');
    return this.exited;
  }
}

const NAMES = `[...document.querySelectorAll('.pgw-files .pgw-file-name')].map((e) => e.textContent)`;
const BUILT = `document.querySelector('.pgw-state')?.textContent === 'Built.'`;

test('the desktop program', { skip: !PROBE || !existsSync(PROBE) ? 'the desktop host is not built' : false, timeout: 480000 }, async () => {
  const root = mkdtempSync(join(tmpdir(), 'pw-desktop-'));
  const programs = [];
  try {
    // The desktop's default handler for web and mail links is a script recording the address.
    mkdirSync(join(root, 'data', 'applications'), { recursive: true });
    mkdirSync(join(root, 'config'));
    mkdirSync(join(root, 'saved'));
    mkdirSync(join(root, 'folder'));
    writeFileSync(join(root, 'record.sh'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${root}/opened.txt'\n`);
    chmodSync(join(root, 'record.sh'), 0o755);
    writeFileSync(join(root, 'data', 'applications', 'recorder.desktop'),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${root}/record.sh %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;\n`);
    writeFileSync(join(root, 'config', 'mimeapps.list'),
      '[Default Applications]\nx-scheme-handler/https=recorder.desktop\nx-scheme-handler/mailto=recorder.desktop\n');
    writeFileSync(join(root, 'guide.md'), '# Guide\n\nThe steps.\n\n```mermaid\nflowchart LR\n  Write --> Convert --> Share\n```\n');
    writeFileSync(join(root, 'notes.md'), '# Notes\n\n- one\n- two\n');
    const env = {
      XDG_DATA_HOME: join(root, 'data'), XDG_CONFIG_HOME: join(root, 'config'),
      XDG_CACHE_HOME: join(root, 'cache'), LANGUAGE: 'en', LANG: 'C.UTF-8',
    };

    // First run: a relative path, a missing file and a folder among the arguments.
    const first = new Program(['guide.md', 'missing.md', 'folder', join(root, 'notes.md')], { cwd: root, env });
    programs.push(first);
    await first.next('loaded main');
    assert.deepEqual(await first.eval('return { width: innerWidth, height: innerHeight, title: document.title };'),
      { width: 1100, height: 780, title: 'Pagewright' });
    assert.equal(JSON.parse((await first.ask('window', 'window ')).slice(7)).title, 'Pagewright');

    // The start page came from the embedded files with its headers, and they are enforced.
    const served = await first.eval(`
      const response = await fetch('index.html');
      const script = document.createElement('script');
      script.textContent = 'globalThis.inlineRan = true';
      document.head.append(script);
      await new Promise((resolve) => setTimeout(resolve, 100));
      return { policy: response.headers.get('content-security-policy'), sniff: response.headers.get('x-content-type-options'),
        inlineRan: globalThis.inlineRan === true, origin: location.href };`);
    assert.match(served.policy, /frame-ancestors 'none'/);
    assert.equal(served.sniff, 'nosniff');
    assert.equal(served.inlineRan, false, 'an inline script is refused');
    assert.equal(served.origin, 'zel://localhost/index.html');

    // The boot script ran completely.
    assert.deepEqual(await first.eval(`return { info: globalThis.__zelNativeInfo, replacer: globalThis.__fwSanity?.allowJsonReplacer,
      serviceWorker: 'serviceWorker' in navigator, queue: typeof launchQueue?.setConsumer };`),
    { info: { native: true, platform: 'linux', version: '0.1.0', shell: '0.1.0', channel: 'site' },
      replacer: true, serviceWorker: false, queue: 'function' });

    // The two launch files, in order, then converted; the page saves through a download.
    assert.deepEqual(await first.until(`${NAMES}.length === 2 && ${NAMES}`), ['guide.md', 'notes.md']);
    await first.until(BUILT);
    await first.until(`[document, ...[...document.querySelectorAll('.pgw-preview, .pgw-preview *')].map((e) => e.shadowRoot)]
      .some((scope) => scope?.querySelector('.pgw-preview svg, svg[role]'))`);
    await first.screenshot('files');
    await first.ask(`save-to ${join(root, 'saved')}`, 'saving to ');
    await first.eval(`document.querySelector('[data-action="save"]').click();`);
    const saved = () => readdirSync(join(root, 'saved')).filter((name) => name.endsWith('.html'));
    for (let i = 0; i < 100 && saved().length === 0; i += 1) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(saved().length, 1);
    const page = readFileSync(join(root, 'saved', saved()[0]), 'utf8');
    assert.match(page, /<h1[^>]*>Guide<\/h1>/);
    assert.match(page, /<h1[^>]*>Notes<\/h1>/);

    // The About button asks the host, which cannot check for updates yet.
    await first.eval(`document.getElementById('app-about-check').click();`);
    assert.equal(await first.until(`document.getElementById('app-about-status')?.textContent.includes('cannot') && document.getElementById('app-about-status').textContent`),
      'This app cannot check for updates.');

    // An external link goes to the desktop's handler; the window stays on the converter.
    await first.eval(`const a = document.createElement('a'); a.href = 'https://example.org/docs'; document.body.append(a); a.click(); a.remove();`);
    for (let i = 0; i < 50 && !existsSync(join(root, 'opened.txt')); i += 1) await new Promise((resolve) => setTimeout(resolve, 100));
    assert.equal(readFileSync(join(root, 'opened.txt'), 'utf8'), 'https://example.org/docs\n');
    assert.equal(await first.eval('return location.href;'), 'zel://localhost/index.html');

    // Asked for a new window, an own page gets a native window of its own and an external
    // address the desktop's handler; the main window stays where it was.
    const click = (href) => first.eval(`const a = document.createElement('a'); a.href = '${href}'; a.target = '_blank';
      document.body.append(a); a.click(); a.remove();`);
    await click('help/en.html');
    assert.equal(await first.next('loaded doc-'), 'loaded doc-0');
    await click('https://example.org/other');
    for (let i = 0; i < 50 && readFileSync(join(root, 'opened.txt'), 'utf8').split('\n').length < 3; i += 1) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    assert.equal(readFileSync(join(root, 'opened.txt'), 'utf8'), 'https://example.org/docs\nhttps://example.org/other\n');
    assert.equal(await first.eval('return location.href;'), 'zel://localhost/index.html');
    assert.equal(await first.ask('close-window doc-0', 'closing '), 'closing doc-0 Pagewright');

    // A reload does not deliver the files again.
    first.child.stdin.write('reload\n');
    await first.next('loaded main');
    await first.until(`document.querySelector('.pgw-empty') !== null`);
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(await first.eval(`return ${NAMES};`), []);
    await first.screenshot('empty');

    const menu = JSON.parse((await first.ask('menu', 'menu ')).slice(5));
    assert.deepEqual(menu, [{ text: 'Check for updates…', checked: false }, { text: 'Check for updates automatically', checked: true }]);

    await first.ask('move 40 30 900 600', 'moved');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal(await first.close(), 0);
    assert.equal(readFileSync(join(root, 'data', 'com.tovimar.pagewright', 'window-state.txt'), 'utf8'),
      'zel-window-state/1\n40 30 900 600 0\n');

    // Second run, in French, with a binary and a 100 MB file: the placement is back, the menu
    // is French, and the converter names the two files it refuses while the program keeps
    // running and builds the third.
    writeFileSync(join(root, 'picture.png'), Buffer.from([0x89, 0x50, 0x4e, 0x47, 0, 0, 0xff, 0xfe, 1, 2, 3]));
    writeFileSync(join(root, 'huge.md'), '');
    truncateSync(join(root, 'huge.md'), 100 * 1000 * 1000);
    const second = new Program([join(root, 'picture.png'), join(root, 'huge.md'), join(root, 'guide.md')], {
      cwd: root, env: { ...env, LANGUAGE: 'fr', LANG: 'fr_FR.UTF-8' },
    });
    programs.push(second);
    await second.next('loaded main');
    const placed = JSON.parse((await second.ask('window', 'window ')).slice(7));
    assert.deepEqual([placed.x, placed.y, placed.width, placed.height], [40, 30, 900, 600]);
    assert.deepEqual(JSON.parse((await second.ask('choose 1', 'menu ')).slice(5)),
      [{ text: 'Rechercher les mises à jour…', checked: false },
        { text: 'Rechercher automatiquement les mises à jour', checked: false }]);
    assert.deepEqual(await second.until(`${NAMES}.length === 1 && ${NAMES}`), ['guide.md']);
    // Built (in whichever language the page took), the two others named with their codes.
    await second.until(`document.querySelector('.pgw-state')?.textContent`);
    assert.deepEqual(JSON.parse(await second.eval(`return JSON.stringify([...document.querySelectorAll('.pgw-refused p')]
      .map((p) => p.textContent.match(/^\\S+|\\([^)]*\\)$/g)));`)),
      [['picture.png', '(file/not-text)'], ['huge.md', '(file/too-large)']]);
    await second.screenshot('binary');
    // The page follows the desktop's language (from its first reload on: WebKit applies the
    // preferred languages after the first page has started).
    second.child.stdin.write('reload\n');
    await second.next('loaded main');
    await second.until(`document.documentElement.lang === 'fr'`);
    await second.screenshot('french');
    assert.equal(await second.close(), 0);
    assert.doesNotMatch(first.stderr + second.stderr, /zel-native-shell|AddressSanitizer|runtime error/);
  } finally {
    for (const program of programs) {
      if (program.child.exitCode === null) process.kill(-program.child.pid, 'SIGTERM');
    }
    rmSync(root, { recursive: true, force: true });
  }
});
