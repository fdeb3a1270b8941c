// Shared set-up for the browser tests: one Chromium per test file, pages built by the
// `pagewright` binary under test, and pages opened with every way out recorded and closed.
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
export const BIN = process.env.PAGEWRIGHT_BIN || join(ROOT, 'build-asan/cli/pagewright');

const CHROMIUM = process.env.PAGEWRIGHT_CHROMIUM || '/usr/bin/chromium';
// No sandbox (root in CI); nothing of Chromium's own may reach the network.
const FLAGS = ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

let browserPromise = null;
const tempDirs = [];

export function browser() {
  browserPromise ??= chromium.launch({ executablePath: CHROMIUM, args: FLAGS });
  return browserPromise;
}

// A test file calls this once, from `after`; it closes the browser and removes the pages.
export async function closeBrowser() {
  if (browserPromise) await (await browserPromise).close();
  browserPromise = null;
  if (!process.env.PAGEWRIGHT_KEEP) for (const d of tempDirs.splice(0)) rmSync(d, { recursive: true, force: true });
}

export function tempDir() {
  const dir = mkdtempSync(join(tmpdir(), 'pw-browser-'));
  tempDirs.push(dir);
  return dir;
}

// files: { 'a.md': text, 'sub/c.md': text } (object order is input order) or [[path, text]].
// Returns the path of the written page; a failed conversion throws with its message.
export function convert(files, args = [], { inputs } = {}) {
  const dir = tempDir();
  const entries = Array.isArray(files) ? files : Object.entries(files);
  for (const [path, text] of entries) {
    mkdirSync(dirname(join(dir, path)), { recursive: true });
    writeFileSync(join(dir, path), text);
  }
  const out = join(dir, 'page.html');
  const run = spawnSync(BIN, ['convert', ...args, ...(inputs ?? entries.map(([p]) => p)), '-o', out],
    { cwd: dir, encoding: 'utf8', maxBuffer: 64 << 20 });
  if (run.error) throw run.error;
  if (run.status !== 0) {
    throw new Error(`pagewright convert exited ${run.status}: ${run.stderr.trim()}`);
  }
  return out;
}

// Runs in every frame before the page's own scripts. A payload that runs leaves a mark in its
// own frame and, where reachable, in the top frame.
const TRAP = () => {
  window.__pwned = [];
  const mark = (what) => {
    window.__pwned.push(what);
    try { if (top !== window) top.__pwned.push(what); } catch { /* another origin */ }
  };
  for (const name of ['alert', 'confirm', 'prompt', 'print']) {
    window[name] = (...a) => { mark(`${name}(${a.map(String).join(', ')})`); return null; };
  }
};

// Opens a page file (at `hash`, when given) in its own context. Every request other than the
// page file itself is recorded and refused; dialogs and new windows are recorded.
export async function openPage(file, { viewport = { width: 1280, height: 900 }, colorScheme = 'light', hash = '' } = {}) {
  const context = await (await browser()).newContext({ viewport, colorScheme });
  context.setDefaultTimeout(5000);
  const url = pathToFileURL(file).href;
  const requests = [];
  const dialogs = [];
  const popups = [];
  await context.addInitScript(TRAP);
  await context.route('**/*', (route) => {
    const req = route.request();
    if (req.url().split('#')[0] === url) return route.continue();
    requests.push({ url: req.url(), type: req.resourceType() });
    // "aborted" rather than "failed": a refused navigation leaves the page where it was
    // instead of replacing it with an error page.
    return route.abort('aborted');
  });
  let page = null;
  context.on('page', (p) => {
    p.on('dialog', (d) => {
      dialogs.push(`${d.type()}: ${d.message()}`);
      d.dismiss().catch(() => {});
    });
    if (page) popups.push(p);
  });
  page = await context.newPage();
  await page.goto(hash ? `${url}#${hash}` : url, { waitUntil: 'load' });

  return {
    page, url, requests, dialogs, popups,
    // Marks left by payloads in any frame of any window the page opened.
    async pwned() {
      const marks = [];
      for (const p of [page, ...popups]) {
        for (const frame of p.frames()) {
          const got = await frame.evaluate(() => window.__pwned ?? []).catch(() => []);
          marks.push(...got.map((m) => `${frame.url() || '(frame)'}: ${m}`));
        }
      }
      return [...new Set(marks)];
    },
    close: () => context.close(),
  };
}
