// Base hardening tier: closes the ways text becomes code or markup, freezes the built-in
// prototypes, coarsens the clock and keeps scripts from navigating. Importing this module does
// nothing; `applyBase` does it, once per realm, and never throws.

const REFUSED = 'not allowed';
const STACK_LIMIT = 10;
const CLOCK_MS = 100;
// Realm-wide, so that two copies of this module in one page still apply the tier once.
const APPLIED = Symbol.for('fw.sanity.base.applied');

// Captured now: page code may shadow these later, and our own reports must keep working.
const { defineProperty, getOwnPropertyDescriptor, getPrototypeOf, freeze } = Object;
const hasOwn = (o, k) => Object.prototype.hasOwnProperty.call(o, k);

function stackTrace() {
  const stack = new Error().stack;
  return typeof stack === 'string' ? stack.split('\n').slice(1).join('\n') : '';
}

function warn(...args) {
  try { console.warn(...args); } catch { /* a broken console must not stop us */ }
}

// Logs a refused use; throws unless `quiet` (animation frames and the debugger stub).
function refuse(operation, target, quiet = false, text = REFUSED) {
  warn(`[SECURITY] Blocked ${operation} on ${target}`, stackTrace());
  if (!quiet) throw new Error(text);
}

function messageOf(error) {
  return error && typeof error.message === 'string' ? error.message : String(error);
}

// Walks up the prototype chain for the descriptor that currently serves `name`.
function findDescriptor(object, name) {
  for (let o = object; o; o = getPrototypeOf(o)) {
    const d = getOwnPropertyDescriptor(o, name);
    if (d) return d;
  }
  return undefined;
}

function makeRun() {
  const failures = [];
  let step = '';
  return {
    failures,
    set step(name) { step = name; },
    fail(target, error, text) {
      const message = messageOf(error);
      warn(`${text}: ${message}`);
      failures.push({ step, target, message });
    },
  };
}

// Turns a slot into a non-configurable accessor: reads hand out a function that refuses, writes
// refuse. The read itself is reported so that probing shows up in the log.
function blockSlot(run, object, name, target) {
  const refused = function () { refuse('call', target); };
  try {
    const own = getOwnPropertyDescriptor(object, name);
    defineProperty(object, name, {
      get() { refuse('get', target, true); return refused; },
      set() { refuse('set', target); },
      enumerable: own ? !!own.enumerable : false,
      configurable: false,
    });
    const now = getOwnPropertyDescriptor(object, name);
    if (!now || now.configurable || typeof now.get !== 'function') throw new Error('slot unchanged');
  } catch (error) {
    run.fail(target, error, `Cannot block ${target}`);
  }
}

function blockAll(run, object, label, names) {
  if (!object) return;
  for (const name of names) blockSlot(run, object, name, `${label}.${name}`);
}

function lockValue(object, name, value) {
  const own = getOwnPropertyDescriptor(object, name);
  defineProperty(object, name, {
    value, writable: false, configurable: false, enumerable: own ? !!own.enumerable : false,
  });
}

// ---- the option global -------------------------------------------------------------------

function optionGlobal(win) {
  const d = getOwnPropertyDescriptor(win, '__fwSanity');
  if (!d) return false;
  let why = '';
  if (!('value' in d)) why = 'accessor property';
  else if (d.writable) why = 'writable';
  else if (d.configurable) why = 'configurable';
  else if (d.value === null || typeof d.value !== 'object') why = 'value is not an object';
  else if (!Object.isFrozen(d.value)) why = 'value is not frozen';
  else {
    const flag = getOwnPropertyDescriptor(d.value, 'allowJsonReplacer');
    if (!flag || !('value' in flag) || flag.value !== true) why = 'allowJsonReplacer is not true';
  }
  if (why) {
    warn(`[SECURITY] sanity option global __fwSanity ignored: ${why}`);
    return false;
  }
  return true;
}

// ---- the passes --------------------------------------------------------------------------

const FROZEN_PROTOTYPES = [
  ['Object', Object], ['Array', Array], ['Function', Function], ['String', String],
  ['Number', Number], ['Boolean', Boolean], ['Date', Date], ['RegExp', RegExp], ['Error', Error],
];

function freezePrototypes(run) {
  for (const [name, ctor] of FROZEN_PROTOTYPES) {
    const proto = ctor.prototype;
    try {
      if (proto === Object.prototype) {
        const d = getOwnPropertyDescriptor(proto, '__proto__');
        if (d && d.get) {
          defineProperty(proto, '__proto__', {
            get: d.get,
            set() { refuse('set', 'prototype.__proto__'); },
            enumerable: false,
            configurable: false,
          });
        }
      }
      if (hasOwn(proto, 'constructor')) {
        defineProperty(proto, 'constructor', { writable: false, configurable: false });
      }
      freeze(proto);
    } catch (error) {
      run.fail(`${name}.prototype`, error, 'Cannot freeze prototype');
    }
  }
}

function redirectHtml(run, win) {
  const E = win.Element && win.Element.prototype;
  if (!E) return;
  const redirects = [
    ['innerHTML', 'innerText'],
    ['outerHTML', 'outerText'],
  ];
  for (const [name, textName] of redirects) {
    try {
      const d = findDescriptor(E, name);
      defineProperty(E, name, {
        get: d && d.get,
        set(value) {
          // SVG and other non-HTML elements have no innerText/outerText.
          if (textName in this) this[textName] = value;
          else if (name === 'innerHTML') this.textContent = value;
          else this.replaceWith(String(value));
        },
        enumerable: d ? !!d.enumerable : true,
        configurable: false,
      });
    } catch (error) {
      run.fail(`Element.prototype.${name}`, error, `Cannot redirect ${name}`);
    }
  }
  try {
    lockValue(E, 'insertAdjacentHTML', {
      insertAdjacentHTML(position, text) { return this.insertAdjacentText(position, text); },
    }.insertAdjacentHTML);
  } catch (error) {
    run.fail('Element.prototype.insertAdjacentHTML', error, 'Cannot redirect insertAdjacentHTML');
  }
}

function blockDomainSetter(run, doc) {
  try {
    const d = findDescriptor(doc, 'domain');
    defineProperty(doc, 'domain', {
      get: d && d.get ? function () { return d.get.call(this); } : undefined,
      set() { refuse('set', 'document.domain'); },
      enumerable: d ? !!d.enumerable : true,
      configurable: false,
    });
    return true;
  } catch (error) {
    run.fail('document.domain', error, 'Cannot block document.domain');
    return false;
  }
}

function wrapTimers(run, win) {
  const wrap = (name, onText) => {
    const original = win[name];
    if (typeof original !== 'function') return;
    const target = `window.${name}`;
    // A method, so the wrapper keeps the original's name and cannot be used with `new`.
    const wrapper = {
      [name](callback, ...rest) {
        if (typeof callback === 'string') return onText(target);
        return original.call(win, callback, ...rest);
      },
    }[name];
    try {
      lockValue(win, name, wrapper);
    } catch (error) {
      run.fail(target, error, `Cannot block ${target}`);
    }
  };
  const throwOnText = (target) => refuse('string execution', target);
  wrap('setTimeout', throwOnText);
  wrap('setInterval', throwOnText);
  wrap('requestAnimationFrame', (target) => { refuse('string execution', target, true); return 0; });
}

function blockJson(run, allowReplacer) {
  const { parse, stringify } = JSON;
  const wrappers = {
    parse(text, reviver) {
      if (reviver !== undefined) refuse('with reviver', 'JSON.parse');
      return parse(text);
    },
    stringify(value, replacer, space) {
      if (typeof replacer === 'function' && !allowReplacer) {
        refuse('with replacer function', 'JSON.stringify');
      }
      return stringify(value, replacer, space);
    },
  };
  for (const name of ['parse', 'stringify']) {
    try {
      lockValue(JSON, name, wrappers[name]);
    } catch (error) {
      run.fail(`JSON.${name}`, error, `Cannot block JSON.${name}`);
    }
  }
  try {
    freeze(JSON);
  } catch (error) {
    run.fail('JSON', error, 'Cannot freeze JSON');
  }
}

const DANGEROUS = [['iframe', 'HTMLIFrameElement'], ['object', 'HTMLObjectElement'], ['embed', 'HTMLEmbedElement']];
const DANGEROUS_SLOTS = ['src', 'srcdoc', 'data', 'href', 'innerHTML', 'codebase', 'archive'];

function blockDangerousElements(run, win) {
  for (const [tag, ctorName] of DANGEROUS) {
    const ctor = win[ctorName];
    if (typeof ctor !== 'function') continue;
    const proto = ctor.prototype;
    for (const name of DANGEROUS_SLOTS) {
      const target = `${tag}.${name}`;
      try {
        const d = findDescriptor(proto, name);
        defineProperty(proto, name, {
          get: d && d.get ? d.get : function () { return undefined; },
          set() { refuse('set', target); },
          enumerable: d ? !!d.enumerable : false,
          configurable: false,
        });
      } catch (error) {
        run.fail(target, error, `Cannot block ${target}`);
      }
    }
  }
}

function disableDebugger(run, win) {
  try {
    lockValue(win, 'debugger', function () { refuse('statement', 'debugger', true); });
  } catch (error) {
    run.fail('window.debugger', error, 'Cannot block window.debugger');
  }
  try {
    if ('stackTraceLimit' in Error) Error.stackTraceLimit = STACK_LIMIT;
  } catch { /* the platform keeps its own limit */ }
}

function coarsenDateNow(run) {
  const now = Date.now;
  try {
    lockValue(Date, 'now', {
      now() { const t = now(); return t - (t % CLOCK_MS); },
    }.now);
  } catch (error) {
    run.fail('Date.now', error, 'Cannot modify Date.now');
  }
}

function blockMathRandom(run) {
  try {
    lockValue(Math, 'random', {
      random() { refuse('call', 'Math.random', false, `${REFUSED}: use crypto.getRandomValues instead`); },
    }.random);
  } catch (error) {
    run.fail('Math.random', error, 'Cannot block Math.random');
  }
}

// ---- application -------------------------------------------------------------------------

export function applyBase(options) {
  const steps = [];
  const win = typeof window === 'object' && window ? window : undefined;
  const doc = win && win.document;
  if (win && hasOwn(win, APPLIED)) {
    return { applied: false, reason: 'already-applied', steps, failures: [] };
  }
  if (!win || !doc) return { applied: false, reason: 'non-browser-realm', steps, failures: [] };
  try {
    defineProperty(win, APPLIED, { value: true, writable: false, enumerable: false, configurable: false });
  } catch { /* still applied below; only a second call could tell */ }

  // Both sources are always read, so a refused global is always reported.
  const fromArgument = options !== null && typeof options === 'object' && options.allowJsonReplacer === true;
  const fromGlobal = optionGlobal(win);
  const allowJsonReplacer = fromArgument || fromGlobal;

  const run = makeRun();
  const pass = (name, body) => {
    run.step = name;
    let listed = true;
    try {
      listed = body() !== false;
    } catch (error) {
      run.fail(name, error, `Cannot apply ${name}`);
    }
    if (listed) steps.push(name);
  };

  pass('freezePrototypes', () => freezePrototypes(run));
  pass('window', () => blockAll(run, win, 'window',
    ['eval', 'alert', 'confirm', 'prompt', 'Function', 'open', 'import', 'importScripts', 'Reflect']));
  pass('document', () => blockAll(run, doc, 'document',
    ['write', 'writeln', 'open', 'close', 'execCommand', 'execScript', 'evaluate', 'implementation',
      'createContextualFragment']));
  pass('Element.prototype', () => {
    if (win.Element) blockAll(run, win.Element.prototype, 'Element.prototype', ['setHTML', 'evaluate']);
    if (win.Range) blockAll(run, win.Range.prototype, 'Range.prototype', ['createContextualFragment']);
  });
  pass('history', () => blockAll(run, win.history, 'history',
    ['pushState', 'replaceState', 'go', 'back', 'forward']));
  if (win.performance) {
    pass('performance', () => blockAll(run, win.performance, 'performance',
      ['now', 'mark', 'measure', 'getEntries']));
  }
  if (win.crypto) pass('crypto', () => blockAll(run, win.crypto, 'crypto', ['randomUUID']));
  pass('htmlRedirect', () => redirectHtml(run, win));
  pass('document.domain', () => blockDomainSetter(run, doc));
  pass('wrapTimingFunctions', () => wrapTimers(run, win));
  pass('blockJSONParsing', () => blockJson(run, allowJsonReplacer));
  if (allowJsonReplacer) steps.push('relax:allowJsonReplacer');
  pass('blockDangerousElements', () => blockDangerousElements(run, win));
  pass('disableDebugger', () => disableDebugger(run, win));
  pass('blockPerformanceAPIs', () => coarsenDateNow(run));
  pass('blockMathRandom', () => blockMathRandom(run));

  return { applied: true, steps, failures: run.failures };
}
