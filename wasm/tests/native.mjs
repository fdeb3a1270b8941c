// The boundary's native driver, for comparing and timing: many calls through one process.
import { spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { encodeRequest } from '../../web/core/wasm.js';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

// $PW_BOUNDARY_DRIVER, else the first driver built: tests, Release, stand-alone.
export function driverPath(order = ['build-asan/wasm', 'build/wasm', 'build-boundary']) {
  if (process.env.PW_BOUNDARY_DRIVER) return process.env.PW_BOUNDARY_DRIVER;
  for (const dir of order) {
    const path = join(ROOT, dir, 'pw_boundary_driver');
    if (existsSync(path)) return path;
  }
  throw new Error('no native boundary driver: build pw_boundary_driver or set PW_BOUNDARY_DRIVER');
}

// [[operation, request], …] → answer texts, in order. `time` runs each call `runs` times and
// answers the seconds of each run instead.
export function native(calls, { driver = driverPath(), runs = 0 } = {}) {
  const parts = [];
  for (const [operation, request] of calls) {
    const bytes = encodeRequest(request);
    const head = runs ? `TIME ${operation} ${runs} ${bytes.length}\n` : `CALL ${operation} ${bytes.length}\n`;
    parts.push(Buffer.from(head), bytes);
  }
  const run = spawnSync(driver, [], { input: Buffer.concat(parts), maxBuffer: 1 << 30 });
  if (run.error) throw run.error;
  if (run.status !== 0) throw new Error(`${driver} exited ${run.status}: ${run.stderr}`);
  const out = run.stdout;
  const answers = [];
  for (let at = 0; at < out.length;) {
    const newline = out.indexOf(10, at);
    const size = Number(out.subarray(at, newline).toString());
    answers.push(out.subarray(newline + 1, newline + 1 + size).toString('utf8'));
    at = newline + 1 + size;
  }
  if (answers.length !== calls.length) throw new Error(`${driver} answered ${answers.length} of ${calls.length} calls`);
  return answers;
}
