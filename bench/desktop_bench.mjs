// The desktop program: start-up to the converter's first paint (median of runs), the
// executable's size with its embedded files, and resident memory after a 1 MB document.
//   node bench/desktop_bench.mjs build/shell/zel-pagewright [RUNS]
// Runs the Release build's test probe (the same host) under Xvfb.
import { spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { createInterface } from 'node:readline';

const program = process.argv[2];
const runs = Number(process.argv[3] ?? 7);
const probe = join(dirname(program), 'zel-pagewright-probe');
const root = mkdtempSync(join(tmpdir(), 'pw-desktop-bench-'));

function start(args) {
  const child = spawn('xvfb-run', ['-a', '-s', '-screen 0 1600x1000x24', probe, ...args], {
    env: { ...process.env, XDG_DATA_HOME: join(root, 'data'), XDG_CACHE_HOME: join(root, 'cache'), WEBKIT_A11Y_BUS_ADDRESS: '' },
    stdio: ['pipe', 'pipe', 'ignore'],
  });
  const lines = [];
  let wake = () => {};
  createInterface({ input: child.stdout }).on('line', (line) => { lines.push(line); wake(); });
  const next = async (prefix) => {
    for (;;) {
      const at = lines.findIndex((line) => line.startsWith(prefix));
      if (at >= 0) return lines.splice(at, 1)[0];
      await new Promise((resolve) => { wake = resolve; });
    }
  };
  const evaluate = async (body) => {
    child.stdin.write(`eval ${body.replace(/\n\s*/g, ' ')}\n`);
    return JSON.parse((await next('result ')).slice(7));
  };
  const close = () => { child.stdin.write('close\n'); return new Promise((resolve) => child.on('exit', resolve)); };
  return { child, next, evaluate, close };
}

// The converter's first paint, on the page's clock (the same wall clock as ours).
const PAINTED = `return await new Promise((resolve) => {
  const ready = () => document.querySelector('#converter section.pgw');
  const done = () => requestAnimationFrame(() => requestAnimationFrame(() => resolve({ at: Date.now(),
    fcp: performance.timeOrigin + (performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? NaN) })));
  if (ready()) done();
  else new MutationObserver((changes, observer) => { if (ready()) { observer.disconnect(); done(); } })
    .observe(document, { subtree: true, childList: true });
});`;

function treeRss(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch { /* gone */ }
  }
  let total = 0;
  const byName = {};
  const visit = (p) => {
    try {
      const status = readFileSync(`/proc/${p}/status`, 'utf8');
      const name = status.match(/^Name:\s*(.*)$/m)[1];
      const rss = Number(status.match(/^VmRSS:\s*(\d+)/m)?.[1] ?? 0) * 1024;
      if (!/^(Xvfb|xvfb-run|xauth|sh)$/.test(name)) {
        total += rss;
        byName[name] = (byName[name] ?? 0) + rss;
      }
    } catch { /* gone */ }
    for (const child of children.get(p) ?? []) visit(child);
  };
  visit(pid);
  return { total, byName };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(1)} MiB`;

try {
  const painted = [];
  const contentful = [];
  for (let i = 0; i < runs; i += 1) {
    const began = Date.now();
    const run = start([]);
    await run.next('loaded main');
    const { at, fcp } = await run.evaluate(PAINTED);
    painted.push(at - began);
    if (Number.isFinite(fcp)) contentful.push(fcp - began);
    await run.close();
  }
  console.log(`start-up to the converter's first paint: median ${median(painted)} ms of ${runs} runs (min ${Math.min(...painted)}, max ${Math.max(...painted)})`);
  if (contentful.length) console.log(`start-up to the first contentful paint: median ${Math.round(median(contentful))} ms`);

  const blob = join(dirname(program), 'generated', 'site.bin');
  console.log(`executable: ${mib(statSync(program).size)} (embedded site, brotli: ${mib(statSync(blob).size)})`);

  // Prose with some markup, as documents are: a megabyte stays under the engine's node limit.
  const prose = 'Words of an ordinary paragraph that runs on for a while before it ends. '.repeat(10);
  const section = `## Section\n\n${prose}A paragraph with *emphasis*, \`code\` and a [link](https://example.org).\n\n- one\n- two\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n`;
  const document = `# One megabyte\n\n${section.repeat(Math.ceil(2 ** 20 / section.length))}`;
  writeFileSync(join(root, 'large.md'), document);
  const run = start([join(root, 'large.md')]);
  await run.next('loaded main');
  const began = Date.now();
  // Built, or what the page says instead (an alert, a refusal), within two minutes.
  let said = '';
  while (Date.now() - began < 120000) {
    said = await run.evaluate(`return document.querySelector('.pgw-state')?.textContent === 'Built.' ? 'built'
      : [...document.querySelectorAll('.pgw-alert:not([hidden]), .pgw-refused:not([hidden])')].map((n) => n.textContent).join(' ');`);
    if (said) break;
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  if (said !== 'built') throw new Error(`the ${mib(document.length)} document was not built: ${said || 'no answer in two minutes'}`);
  const built = Date.now() - began;
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const { total, byName } = treeRss(run.child.pid);
  console.log(`resident memory with a ${mib(document.length)} document built (${built} ms): ${mib(total)} ` +
    `(${Object.entries(byName).map(([name, rss]) => `${name} ${mib(rss)}`).join(', ')})`);
  await run.close();
} finally {
  rmSync(root, { recursive: true, force: true });
}
