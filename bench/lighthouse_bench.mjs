// `./pw bench web`, its Lighthouse row: the web app as `./pw serve` serves it (compressed
// files, real headers), audited by Lighthouse in Debian's Chromium with its default mobile
// profile (simulated slow network and CPU), each run in a fresh browser profile so the cache
// is cold. The figures are medians of the runs; the row passes when performance is at least
// 95, the largest contentful paint at most 2.5 s, the total blocking time at most 200 ms, and
// accessibility, best practices and SEO are 100.
//
// Each run of the app is followed by one of a reference: the same start page, styles and
// headers without its script. The simulated phone is this machine slowed down, and the
// browser's own work on a page (creating its script context, parsing, the first layout) is
// counted as blocking time too; the reference's figures show how much of that this machine
// charges at the time, so the app's own share is the difference.
//
// Options: --runs=N (default 3), --keep=DIR (each run's JSON report written there).
import { spawn } from 'node:child_process';
import { createServer, request } from 'node:http';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { brotliCompressSync } from 'node:zlib';
import lighthouse from 'lighthouse';
import { ROOT } from '../tests/browser/support/browser.mjs';

const CHROMIUM = process.env.PAGEWRIGHT_CHROMIUM || '/usr/bin/chromium';
const CATEGORIES = ['performance', 'accessibility', 'best-practices', 'seo'];
const LIMITS = { performance: 95, lcp: 2500, tbt: 200, others: 100 };

const arg = (name) => process.argv.slice(2).find((a) => a.startsWith(`--${name}=`))?.split('=').slice(1).join('=');
const RUNS = Math.max(1, Number(arg('runs') ?? 3));
const KEEP = arg('keep');

// A process, in a process group of its own, and the first match of `pattern` in what it
// writes (standard output or error).
function started(command, args, pattern) {
  const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const found = new Promise((resolve, reject) => {
    let said = '';
    const listen = (chunk) => {
      said += chunk;
      const match = pattern.exec(said);
      if (match) resolve(match);
    };
    child.stdout.on('data', listen);
    child.stderr.on('data', listen);
    child.on('exit', (code) => reject(new Error(`${command} stopped (${code}): ${said.slice(-2000)}`)));
  });
  return { child, found };
}

// Ends the process and its helpers (Chromium's renderers and utilities).
async function stop(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const gone = new Promise((resolve) => child.once('exit', resolve));
  process.kill(-child.pid);
  await gone;
}

// One audit in a browser of its own: a fresh profile holds no cache, no worker, no storage.
async function audit(url) {
  const profile = mkdtempSync(join(tmpdir(), 'pw-lighthouse-'));
  const browser = started(CHROMIUM, ['--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--remote-debugging-port=0', `--user-data-dir=${profile}`, 'about:blank'],
  /DevTools listening on ws:\/\/[^:]+:(\d+)\//);
  try {
    const [, port] = await browser.found;
    const result = await lighthouse(url, { port: Number(port), output: 'json', logLevel: 'error', onlyCategories: CATEGORIES });
    return result.lhr;
  } finally {
    await stop(browser.child);
    // Its helper processes may still be writing there for a moment.
    rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
  }
}

const MODULE_SCRIPT = /<script type="module"[^>]*><\/script>\n?/g;
const withoutScript = (page) => page.replace(MODULE_SCRIPT, '');

// The reference: the app's server behind a proxy that takes the script out of the start page.
// Everything else, headers and compressed bodies included, goes through as the app's server
// sent it.
function referenceServer(appUrl) {
  const app = new URL(appUrl);
  const server = createServer((req, res) => {
    const isStart = new URL(req.url, app).pathname === '/';
    const headers = { ...req.headers, host: app.host };
    if (isStart) headers['accept-encoding'] = 'identity';
    const upstream = request({ host: app.hostname, port: app.port, path: req.url, method: req.method, headers }, (answer) => {
      if (!isStart || answer.statusCode !== 200) {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
        return;
      }
      const chunks = [];
      answer.on('data', (chunk) => chunks.push(chunk));
      answer.on('end', () => {
        const page = Buffer.concat(chunks).toString('utf8');
        const body = brotliCompressSync(Buffer.from(withoutScript(page)));
        res.writeHead(200, { ...answer.headers, 'content-encoding': 'br', 'content-length': body.length }).end(body);
      });
    });
    upstream.on('error', () => {
      if (!res.headersSent) res.writeHead(502);
      res.end();
    });
    req.pipe(upstream);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({ server, url: `http://127.0.0.1:${server.address().port}/` }));
  });
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function figures(lhr) {
  const score = (id) => Math.round(lhr.categories[id].score * 100);
  const audit = (id) => lhr.audits[id].numericValue;
  return {
    performance: score('performance'), accessibility: score('accessibility'),
    bestPractices: score('best-practices'), seo: score('seo'),
    fcp: audit('first-contentful-paint'), lcp: audit('largest-contentful-paint'),
    tbt: audit('total-blocking-time'), mainThread: audit('mainthread-work-breakdown'),
    bytes: audit('total-byte-weight'),
    // Lighthouse's own measure of the machine's speed at the time of the run: the simulated
    // slow phone is this machine slowed down, so the blocking time follows it.
    benchmark: lhr.environment.benchmarkIndex,
  };
}

const signed = (ms) => `${ms < 0 ? '−' : '+'}${Math.abs(ms).toFixed(0)}`;
const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

function runLine(label, run) {
  return `  ${label}: performance ${run.performance}, LCP ${seconds(run.lcp)}, TBT ${run.tbt.toFixed(0)} ms, `
    + `accessibility ${run.accessibility}, best practices ${run.bestPractices}, SEO ${run.seo}, `
    + `machine benchmark index ${Math.round(run.benchmark)}`;
}

const medians = (runs) => Object.fromEntries(Object.keys(runs[0]).map((k) => [k, median(runs.map((r) => r[k]))]));

async function main() {
  const server = started(process.execPath, [join(ROOT, 'web/serve.mjs'), '0'], /http:\/\/127\.0\.0\.1:\d+\//);
  let reference = null;
  try {
    const [url] = await server.found;
    const start = await (await fetch(url)).text();
    if (withoutScript(start) === start) throw new Error('the start page names no module script to leave out');
    reference = await referenceServer(url);
    const version = readFileSync(join(ROOT, 'node_modules/lighthouse/package.json'), 'utf8');
    console.log(`Lighthouse ${JSON.parse(version).version}, default mobile profile, cold cache, ${url}: ${RUNS} runs, `
      + `each followed by one of the reference (the start page without its script, ${reference.url})`);
    const runs = [];
    const references = [];
    for (let i = 0; i < RUNS; i++) {
      for (const [label, target, list] of [['app', url, runs], ['reference', reference.url, references]]) {
        const lhr = await audit(target);
        if (KEEP) {
          mkdirSync(KEEP, { recursive: true });
          writeFileSync(join(KEEP, `lighthouse-${label}-${i + 1}.json`), JSON.stringify(lhr));
        }
        list.push(figures(lhr));
        console.log(runLine(`run ${i + 1}, ${label}`, list[i]));
      }
    }
    const m = medians(runs);
    const r = medians(references);
    const pass = m.performance >= LIMITS.performance && m.lcp <= LIMITS.lcp && m.tbt <= LIMITS.tbt
      && [m.accessibility, m.bestPractices, m.seo].every((score) => score >= LIMITS.others);
    console.log(`Lighthouse (medians of ${RUNS}): performance ${m.performance} (≥ ${LIMITS.performance}), `
      + `LCP ${seconds(m.lcp)} (≤ ${LIMITS.lcp / 1000} s), TBT ${m.tbt.toFixed(0)} ms (≤ ${LIMITS.tbt} ms), `
      + `FCP ${seconds(m.fcp)}, main thread ${seconds(m.mainThread)}, `
      + `${(m.bytes / 1024).toFixed(0)} KB transferred; accessibility ${m.accessibility}, `
      + `best practices ${m.bestPractices}, SEO ${m.seo}; machine benchmark index ${Math.round(m.benchmark)} … ${pass ? 'PASS' : 'FAIL'}`);
    console.log(`  reference (medians of ${RUNS}): performance ${r.performance}, TBT ${r.tbt.toFixed(0)} ms, `
      + `FCP ${seconds(r.fcp)}, main thread ${seconds(r.mainThread)}; the app against it: TBT ${signed(m.tbt - r.tbt)} ms, `
      + `main thread ${(m.mainThread / r.mainThread).toFixed(2)}×`);
    if (!pass) process.exitCode = 1;
  } finally {
    reference?.server.close();
    await stop(server.child);
  }
}

await main();
