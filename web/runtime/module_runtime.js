// The module registry every front-end library and page service is built from: records in,
// singletons out, dependencies first.
//
// This file is also the registry's source for workers (see runtimeSource), so its top-level
// pieces must stand alone as classic-script declarations: no imports, and no helper outside
// the names runtimeSource lists. It must also live inside the hardened realm: no `Reflect`,
// `Function` or `eval` by name (reading them throws there), and no assignment to a property
// that the frozen Object prototype already has (use defineProperty for keys we do not choose).

export const VERSION_PATTERN = /^(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-[\w.-]+)?(?:\+[\w.-]+)?$/;
export const TYPE_PATTERN = /^(fw|sd|sde|sdc|lib|app)\.[a-z][\w.]*$/;
export const DEFAULT_VERSION = '0.0.0';

// Negative, zero or positive as a is below, equal to or above b. Accepts any text: parts
// that are not numbers count as 0, so a malformed version sorts low instead of throwing.
export function compareVersions(a, b) {
  // Whole numbers of any length, without going through floating point.
  const numbers = (x, y) => {
    const p = x.replace(/^0+/, '');
    const q = y.replace(/^0+/, '');
    if (p.length !== q.length) return p.length < q.length ? -1 : 1;
    return p === q ? 0 : p < q ? -1 : 1;
  };
  const split = (version) => {
    const text = String(version);
    const plus = text.indexOf('+');
    const bare = plus < 0 ? text : text.slice(0, plus);
    const dash = bare.indexOf('-');
    return dash < 0 ? { core: bare.split('.'), pre: null } : { core: bare.slice(0, dash).split('.'), pre: bare.slice(dash + 1) };
  };
  const digits = /^\d+$/;
  const va = split(a);
  const vb = split(b);
  for (let i = 0; i < 3; i++) {
    const x = digits.test(va.core[i] ?? '') ? va.core[i] : '0';
    const y = digits.test(vb.core[i] ?? '') ? vb.core[i] : '0';
    const order = numbers(x, y);
    if (order !== 0) return order;
  }
  if (va.pre === null || vb.pre === null) {
    if (va.pre === vb.pre) return 0;
    return va.pre === null ? 1 : -1;
  }
  if (va.pre === vb.pre) return 0;
  const pa = va.pre.split('.');
  const pb = vb.pre.split('.');
  for (let i = 0; ; i++) {
    if (i === pa.length || i === pb.length) {
      if (pa.length === pb.length) return 0;
      return pa.length < pb.length ? -1 : 1;
    }
    const x = pa[i];
    const y = pb[i];
    if (x === y) continue;
    const nx = digits.test(x);
    const ny = digits.test(y);
    if (nx && ny) {
      const order = numbers(x, y);
      if (order !== 0) return order;
    } else if (nx !== ny) {
      return nx ? -1 : 1;
    } else {
      return x < y ? -1 : 1;
    }
  }
}

// "name@version" splits at the last at sign, unless that sign opens the text ("@scope/x" is a
// name). version is null when the text carries none.
export function splitKey(key) {
  const text = String(key);
  const at = text.lastIndexOf('@');
  return at > 0 ? { name: text.slice(0, at), version: text.slice(at + 1) } : { name: text, version: null };
}

export function joinKey(name, version) {
  return `${name}@${version}`;
}

export class ModuleRuntime {
  static {
    // Non-writable, so that no code can empty the list and then swap a protected module.
    Object.defineProperty(this, 'NEVER_SWAP', { value: Object.freeze(['signal']), enumerable: true });
  }

  // name -> { versions: Map(version -> stored record), latest: version }
  #modules = new Map();
  // name -> Map(version -> instance)
  #instances = new Map();

  constructor() {
    this.context = {};
  }

  register(record) {
    const version = ModuleRuntime.#check(record);
    this.#store(record, version);
    return this;
  }

  // All or nothing: every record is checked before the first is stored.
  registerAll(records) {
    const list = ModuleRuntime.#listOf(records);
    const versions = list.map((record) => ModuleRuntime.#check(record));
    list.forEach((record, i) => this.#store(record, versions[i]));
    return this;
  }

  registerDeep(record) {
    return this.registerAllDeep([record]);
  }

  registerAllDeep(records) {
    const plan = { order: [], keys: new Set() };
    for (const record of ModuleRuntime.#listOf(records)) this.#planDeep(record, plan);
    return this.registerAll(plan.order);
  }

  unregister(nameOrKey, version) {
    const split = splitKey(nameOrKey);
    const wanted = split.version ?? version ?? null;
    const entry = this.#modules.get(split.name);
    if (!entry) return false;
    if (wanted === null) {
      this.#modules.delete(split.name);
      return true;
    }
    if (!entry.versions.has(wanted)) return false;
    entry.versions.delete(wanted);
    if (entry.versions.size === 0) {
      this.#modules.delete(split.name);
    } else if (entry.latest === wanted) {
      let latest = null;
      for (const v of entry.versions.keys()) {
        if (latest === null || compareVersions(v, latest) >= 0) latest = v;
      }
      entry.latest = latest;
    }
    return true;
  }

  has(name, version) {
    const entry = this.#modules.get(name);
    return entry !== undefined && (version == null || entry.versions.has(version));
  }

  resolve(nameOrKey, options) {
    const opts = options ?? {};
    const split = splitKey(nameOrKey);
    const version = split.version ?? opts.version ?? null;
    return this.#resolve(split.name, version, opts.isolation === true, opts.instances ?? null, []);
  }

  resolveAll(namesOrKeys, options) {
    const out = {};
    for (const key of ModuleRuntime.#listOf(namesOrKeys)) {
      ModuleRuntime.#define(out, String(key), this.resolve(key, options));
    }
    return out;
  }

  list(filter) {
    const out = [];
    for (const [name, entry] of this.#modules) {
      for (const [version, record] of entry.versions) {
        if (!ModuleRuntime.#matches(filter, name, version, record)) continue;
        const copy = { ...record };
        if (Array.isArray(record.dependencies)) copy.dependencies = Object.freeze([...record.dependencies]);
        out.push(Object.freeze(copy));
      }
    }
    return Object.freeze(out);
  }

  snapshot(filter) {
    const out = [];
    for (const [name, entry] of this.#modules) {
      const built = this.#instances.get(name);
      for (const [version, record] of entry.versions) {
        if (!ModuleRuntime.#matches(filter, name, version, record)) continue;
        out.push(Object.freeze({
          name,
          version,
          type: record.type ?? null,
          dependencies: Object.freeze([...ModuleRuntime.#dependenciesOf(record)]),
          latest: version === entry.latest,
          instantiated: built !== undefined && built.has(version),
        }));
      }
    }
    return Object.freeze(out);
  }

  invalidate(nameOrKey, options) {
    const split = splitKey(nameOrKey);
    const entry = this.#find(split.name, split.version).entry;
    const targets = new Map(); // key -> { name, version }
    for (const version of split.version !== null ? [split.version] : entry.versions.keys()) {
      targets.set(joinKey(split.name, version), { name: split.name, version });
    }
    if (options?.cascade) {
      for (let grew = true; grew;) {
        grew = false;
        for (const [name, other] of this.#modules) {
          for (const [version, record] of other.versions) {
            const key = joinKey(name, version);
            if (targets.has(key) || !this.#dependsOnAny(record, targets)) continue;
            targets.set(key, { name, version });
            grew = true;
          }
        }
      }
    }
    for (const target of targets.values()) {
      if (ModuleRuntime.NEVER_SWAP.includes(target.name)) {
        throw new Error(`Module "${target.name}" is in the never-swap set and cannot be invalidated`);
      }
    }
    // Collect every state before dropping anything, so a throwing dehydrate leaves all in place.
    const dropped = [];
    const state = {};
    for (const [key, target] of targets) {
      const built = this.#instances.get(target.name);
      if (built === undefined || !built.has(target.version)) continue;
      const instance = built.get(target.version);
      dropped.push({ key, target });
      if (instance != null && typeof instance.dehydrate === 'function') {
        ModuleRuntime.#define(state, key, instance.dehydrate());
      }
    }
    for (const { target } of dropped) {
      const built = this.#instances.get(target.name);
      built.delete(target.version);
      if (built.size === 0) this.#instances.delete(target.name);
    }
    return Object.freeze({ invalidated: Object.freeze(dropped.map((d) => d.key)), state: Object.freeze(state) });
  }

  // Writes the records out as script text: `content` is an array literal a worker can evaluate
  // and register, `list` the keys in the same order.
  serialize(namesOrKeys) {
    const order = [];
    const seen = new Set();
    const visit = (nameOrKey) => {
      const split = splitKey(nameOrKey);
      const { record, version } = this.#find(split.name, split.version);
      const key = joinKey(split.name, version);
      // Marked before the dependencies, so that a cycle stops here.
      if (seen.has(key)) return;
      seen.add(key);
      for (const dependency of ModuleRuntime.#dependenciesOf(record)) visit(dependency);
      order.push({ key, name: split.name, version, record });
    };
    for (const nameOrKey of ModuleRuntime.#listOf(namesOrKeys)) visit(nameOrKey);

    const quote = ModuleRuntime.#quote;
    const literals = order.map(({ name, version, record }) => {
      const fields = [`name:${quote(name)}`, `version:${quote(version)}`];
      if (record.type != null) fields.push(`type:${quote(record.type)}`);
      const pinned = ModuleRuntime.#dependenciesOf(record).map((dependency) => quote(this.#pin(dependency)));
      fields.push(`dependencies:[${pinned.join(',')}]`);
      fields.push(`factory:${ModuleRuntime.#factorySource(record.factory)}`);
      return `{${fields.join(',')}}`;
    });
    return {
      list: `[${order.map(({ key }) => quote(key)).join(',')}]`,
      content: `[${literals.join(',\n')}]`,
    };
  }

  #resolve(name, version, isolation, instances, trail) {
    const found = this.#find(name, version);
    const key = joinKey(name, found.version);
    if (!isolation) {
      const hit = this.#cached(name, found.version, instances);
      if (hit !== null) return hit.instance;
    }
    // Records that depend on each other in a ring would otherwise recurse until the stack ends.
    if (trail.includes(key)) throw new Error(`Circular module dependency: ${[...trail, key].join(' -> ')}`);
    trail.push(key);
    const args = ModuleRuntime.#dependenciesOf(found.record).map((dependency) => {
      const split = splitKey(dependency);
      return this.#resolve(split.name, split.version, isolation, instances, trail);
    });
    trail.pop();
    const instance = found.record.factory.apply({}, args);
    if (!isolation) this.#keep(name, found.version, instances, instance);
    return instance;
  }

  // The stored record under name and version (the latest when version is null), or the
  // "Module not found" error.
  #find(name, version) {
    const entry = this.#modules.get(name);
    if (entry === undefined) throw new Error(`Module not found: ${name}`);
    const chosen = version ?? entry.latest;
    if (!entry.versions.has(chosen)) throw new Error(`Module not found: ${joinKey(name, chosen)}`);
    return { entry, version: chosen, record: entry.versions.get(chosen) };
  }

  // { instance } or null. A supplied cache is keyed by "name@version": a Map, or a plain record.
  #cached(name, version, instances) {
    if (instances === null) {
      const built = this.#instances.get(name);
      return built !== undefined && built.has(version) ? { instance: built.get(version) } : null;
    }
    const key = joinKey(name, version);
    if (typeof instances.has === 'function' && typeof instances.get === 'function') {
      return instances.has(key) ? { instance: instances.get(key) } : null;
    }
    return Object.hasOwn(instances, key) ? { instance: instances[key] } : null;
  }

  #keep(name, version, instances, instance) {
    if (instances === null) {
      let built = this.#instances.get(name);
      if (built === undefined) {
        built = new Map();
        this.#instances.set(name, built);
      }
      built.set(version, instance);
    } else if (typeof instances.set === 'function') {
      instances.set(joinKey(name, version), instance);
    } else {
      ModuleRuntime.#define(instances, joinKey(name, version), instance);
    }
  }

  #store(record, version) {
    const copy = { ...record };
    if (Array.isArray(record.dependencies)) copy.dependencies = Object.freeze([...record.dependencies]);
    Object.freeze(copy);
    let entry = this.#modules.get(record.name);
    if (entry === undefined) {
      entry = { versions: new Map(), latest: version };
      this.#modules.set(record.name, entry);
    }
    entry.versions.set(version, copy);
    if (compareVersions(version, entry.latest) >= 0) entry.latest = version;
  }

  // Adds the records of one deep registration to the plan, dependencies first. Records already
  // stored or already planned under the same key are left out, so repeating a library is a no-op.
  #planDeep(root, plan) {
    const visited = new Set();
    const walk = (record) => {
      if (!ModuleRuntime.#isDefinition(record) || visited.has(record.name)) return;
      visited.add(record.name);
      if (Array.isArray(record.deps)) for (const dependency of record.deps) walk(dependency);
      const version = record.version ?? DEFAULT_VERSION;
      const key = joinKey(record.name, version);
      const stored = this.#modules.get(record.name)?.versions.has(version) ?? false;
      if (stored || plan.keys.has(key)) return;
      plan.keys.add(key);
      plan.order.push(record);
    };
    walk(root);
  }

  // A dependency without a version means its module's latest version at the time of asking.
  #dependsOnAny(record, targets) {
    return ModuleRuntime.#dependenciesOf(record).some((dependency) => {
      const split = splitKey(dependency);
      const entry = this.#modules.get(split.name);
      return entry !== undefined && targets.has(joinKey(split.name, split.version ?? entry.latest));
    });
  }

  #pin(dependency) {
    const split = splitKey(dependency);
    if (split.version !== null) return joinKey(split.name, split.version);
    return joinKey(split.name, this.#modules.get(split.name)?.latest ?? DEFAULT_VERSION);
  }

  static #isDefinition(record) {
    return record !== null && typeof record === 'object'
      && typeof record.name === 'string' && record.name !== ''
      && typeof record.factory === 'function';
  }

  // The record's version once it passed every check.
  static #check(record) {
    if (!ModuleRuntime.#isDefinition(record)) throw new Error('Invalid module definition');
    const version = record.version ?? DEFAULT_VERSION;
    if (typeof version !== 'string' || !VERSION_PATTERN.test(version)) {
      throw new Error(`Invalid version "${String(version)}" for module "${record.name}"`);
    }
    const type = record.type;
    if (type != null && (typeof type !== 'string' || !TYPE_PATTERN.test(type))) {
      throw new Error(`Invalid type "${String(type)}" for module "${record.name}"`);
    }
    return version;
  }

  static #dependenciesOf(record) {
    return Array.isArray(record.dependencies) ? record.dependencies : [];
  }

  static #listOf(items) {
    return Array.isArray(items) ? items : Array.from(items ?? []);
  }

  static #matches(filter, name, version, record) {
    if (filter == null) return true;
    if (filter.name != null && filter.name !== name) return false;
    if (filter.version != null && filter.version !== version) return false;
    if (filter.type != null) {
      if (typeof record.type !== 'string') return false;
      const type = String(filter.type);
      return type.endsWith('.') ? record.type.startsWith(type) : record.type === type;
    }
    return true;
  }

  static #define(target, key, value) {
    Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true });
  }

  static #quote(text) {
    const escaped = String(text).replace(/[\\'\n\r\u2028\u2029]/g, (c) => {
      if (c === '\\') return '\\\\';
      if (c === "'") return "\\'";
      return `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`;
    });
    return `'${escaped}'`;
  }

  // The factory's source as an expression. Functions, classes and arrows are expressions as
  // written; a method ("factory(a) {…}") needs the keyword in place of its name.
  static #factorySource(factory) {
    const source = (() => {}).toString.call(factory);
    if (/^(?:async\s+)?function\b/.test(source) || /^class\b(?!\s*\()/.test(source)) return source;
    const scan = ModuleRuntime.#scanGroup;
    // Arrows: "x => …", "(x) => …", "async x => …", "async (x) => …".
    const arrow = (text) => /^[\p{ID_Continue}$\u200c\u200d]+\s*=>/u.test(text)
      || (text.startsWith('(') && /^\s*=>/.test(text.slice(scan(text, 0))));
    if (arrow(source) || arrow(source.replace(/^async\b\s*/, ''))) return source;
    // Method: [async] [*] name (params) { body }, the name being a word, a string or [computed].
    const prefix = /^(async(?=[\s*])\s*)?(\*\s*)?/.exec(source);
    let isAsync = prefix[1] !== undefined;
    const star = prefix[2] !== undefined;
    const named = source.slice(prefix[0].length);
    const end = /^[[\'"]/.test(named) ? scan(named, 0) : /^[^\s(]*/.exec(named)[0].length;
    if (end === 0) {
      // "async (a) {…}" is a method called async.
      if (!isAsync || star) return source;
      isAsync = false;
    }
    const params = named.slice(end).replace(/^\s*/, '');
    if (!params.startsWith('(')) return source;
    return `${isAsync ? 'async ' : ''}function${star ? '*' : ''}${params}`;
  }

  // Index just past the bracket group or string that starts at i, skipping strings, template
  // literals and comments inside it.
  static #scanGroup(text, i) {
    const closers = { '(': ')', '[': ']', '{': '}' };
    const stack = [];
    for (let at = i; at < text.length; at++) {
      const c = text[at];
      if (c === "'" || c === '"' || c === '`') {
        for (at++; at < text.length && text[at] !== c; at++) if (text[at] === '\\') at++;
        if (stack.length === 0) return at + 1;
      } else if (c === '/' && text[at + 1] === '/') {
        const nl = text.indexOf('\n', at);
        at = nl < 0 ? text.length : nl;
      } else if (c === '/' && text[at + 1] === '*') {
        const close = text.indexOf('*/', at + 2);
        at = close < 0 ? text.length : close + 1;
      } else if (Object.hasOwn(closers, c)) {
        stack.push(closers[c]);
      } else if (c === stack[stack.length - 1]) {
        stack.pop();
        if (stack.length === 0) return at + 1;
      }
    }
    return text.length;
  }
}

// The registry's own source as classic-script declarations, for a worker to rebuild a registry
// from serialised records.
export function runtimeSource() {
  return [
    `const VERSION_PATTERN = ${VERSION_PATTERN};`,
    `const TYPE_PATTERN = ${TYPE_PATTERN};`,
    `const DEFAULT_VERSION = '${DEFAULT_VERSION}';`,
    String(compareVersions),
    String(splitKey),
    String(joinKey),
    String(ModuleRuntime),
  ].join('\n');
}
