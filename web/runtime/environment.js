// The front-end environment the main bundle publishes right after the base hardening tier:
// build flags, console capture, a module registry, the worker factory and the start-up hook.

import { installConsoleCapture } from './console_capture.js';
import { ModuleRuntime } from './module_runtime.js';
import { createDomReady } from './startup_hook.js';
import { makeWorkerFactory } from './worker_factory.js';

export const ENV = Object.freeze({ DEV: false, LOG: true });

export function createEnvironment({ flags = ENV, scope = globalThis } = {}) {
  const log = installConsoleCapture(flags, scope);
  const runtime = new ModuleRuntime();
  const createWorker = makeWorkerFactory({ ENV: flags, runtime, log, scope });
  const domReady = createDomReady(scope.document);
  return Object.freeze({ ENV: flags, log, runtime, createWorker, domReady });
}
