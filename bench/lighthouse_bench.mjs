// `./pw bench web`, its Lighthouse row: the web app as `./pw serve` serves it (compressed
// files, real headers), audited by Lighthouse in Debian's Chromium with its default mobile
// profile (simulated slow network and CPU), each run in a fresh browser profile so the cache
// is cold. The figures are medians of the runs; the row passes when performance is at least
// 95, the largest contentful paint at most 2.5 s, the total blocking time at most 200 ms, and
// accessibility, best practices and SEO are 100.
//
// Options: --runs=N (default 3), --keep=DIR (each run's JSON report written there).
import { spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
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

async function main() {
  const server = started(process.execPath, [join(ROOT, 'web/serve.mjs'), '0'], /http:\/\/127\.0\.0\.1:\d+\//);
  try {
    const [url] = await server.found;
    const version = readFileSync(join(ROOT, 'node_modules/lighthouse/package.json'), 'utf8');
    console.log(`Lighthouse ${JSON.parse(version).version}, default mobile profile, cold cache, ${url}: ${RUNS} runs`);
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      const lhr = await audit(url);
      if (KEEP) {
        mkdirSync(KEEP, { recursive: true });
        writeFileSync(join(KEEP, `lighthouse-${i + 1}.json`), JSON.stringify(lhr));
      }
      const run = figures(lhr);
      runs.push(run);
      console.log(`  run ${i + 1}: performance ${run.performance}, LCP ${(run.lcp / 1000).toFixed(2)} s, `
        + `TBT ${run.tbt.toFixed(0)} ms, accessibility ${run.accessibility}, best practices ${run.bestPractices}, SEO ${run.seo}, `
        + `machine benchmark index ${Math.round(run.benchmark)}`);
    }
    const m = Object.fromEntries(Object.keys(runs[0]).map((k) => [k, median(runs.map((r) => r[k]))]));
    const pass = m.performance >= LIMITS.performance && m.lcp <= LIMITS.lcp && m.tbt <= LIMITS.tbt
      && [m.accessibility, m.bestPractices, m.seo].every((s) => s >= LIMITS.others);
    console.log(`Lighthouse (medians of ${RUNS}): performance ${m.performance} (≥ ${LIMITS.performance}), `
      + `LCP ${(m.lcp / 1000).toFixed(2)} s (≤ ${LIMITS.lcp / 1000} s), TBT ${m.tbt.toFixed(0)} ms (≤ ${LIMITS.tbt} ms), `
      + `FCP ${(m.fcp / 1000).toFixed(2)} s, main thread ${(m.mainThread / 1000).toFixed(1)} s, `
      + `${(m.bytes / 1024).toFixed(0)} KB transferred; accessibility ${m.accessibility}, `
      + `best practices ${m.bestPractices}, SEO ${m.seo}; machine benchmark index ${Math.round(m.benchmark)} … ${pass ? 'PASS' : 'FAIL'}`);
    if (!pass) process.exitCode = 1;
  } finally {
    await stop(server.child);
  }
}

await main();
