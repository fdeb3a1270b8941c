// The core's module records for a module runtime, and `bootstrapMd`, which registers them.
//
// The engine is one compiled core, not a tree of script modules: what is registered is what
// the core offers — the security policy, the sanitiser, the engine's errors, an engine that
// renders source text (its tree stays inside the core), the ten extensions by name and the
// full bundle, the themes and the page builder.
import { loadedCore } from './core.js';
import { ContractError, MdError, ParseError, RenderError, isMdError } from './errors.js';
import { ModuleRuntime } from '../runtime/module_runtime.js';

// In full-bundle order.
export const EXTENSION_NAMES = Object.freeze(['mdFrontmatter', 'mdFootnotes', 'mdMath', 'mdSubsuper',
  'mdHighlight', 'mdEmoji', 'mdToc', 'mdWikilinks', 'mdAdmonitions', 'mdMermaid']);
// In registration order.
const EXTENSION_REGISTRATION = ['mdFrontmatter', 'mdEmoji', 'mdMath', 'mdFootnotes', 'mdWikilinks',
  'mdAdmonitions', 'mdHighlight', 'mdSubsuper', 'mdToc', 'mdMermaid'];

const ERRORS = Object.freeze({ MdError, ContractError, RenderError, ParseError, isMdError });

// An extension of the core: installing it only records it, since the core applies its
// extensions by name when it renders.
function coreExtension(name) {
  return Object.freeze({
    name,
    install() {},
    ...(name === 'mdMath' ? { inlineSyntax: Object.freeze(['math']) } : {}),
  });
}

// An engine instance over the core: `renderHtml` and `renderMarkdown` take source text.
function createEngine(core, options = {}) {
  const instance = {
    extensions: [],
    use(...extensions) {
      for (const extension of extensions) {
        if (extension === null || typeof extension !== 'object' || typeof extension.install !== 'function') {
          throw new ContractError('md/use-bad-extension', 'md.use: extension must be { name, install(md) }');
        }
        if (instance.extensions.some((e) => e.name === extension.name)) continue;
        instance.extensions.push(extension);
        extension.install(instance);
      }
      return instance;
    },
    renderHtml: (source, callOptions) => core.render(source, {
      options: { ...options, ...callOptions }, extensions: instance.extensions.map((e) => e.name),
    }),
    renderMarkdown: (source) => core.render(source, {
      options, extensions: instance.extensions.map((e) => e.name), to: 'markdown',
    }),
  };
  return instance;
}

function warnRemovedAllowlist(options) {
  if (options !== null && typeof options === 'object' && Object.hasOwn(options, 'allowlist')) {
    try {
      console.warn('createMd: the `allowlist` option was removed — pass `sanitizeOpts.allowedTags` / `sanitizeOpts.allowedAttributes` instead.');
    } catch { /* logging is best effort */ }
  }
}

// The records, in registration order, over a loaded core.
export function coreModules(core) {
  const records = [
    {
      name: 'secPolicy', version: '1.0.0', type: 'fw.dom.rendering', dependencies: [],
      factory: () => Object.freeze({
        isSafeUrl: (url, schemes, allowDataImage) => core.isSafeUrl(url, schemes, allowDataImage),
      }),
    },
    {
      name: 'sanitize', type: 'fw.dom.rendering', dependencies: ['secPolicy'],
      factory: (secPolicy) => Object.freeze({
        sanitizeHtml: (html, options) => core.sanitizeHtml(html, options),
        isSafeUrl: (url, schemes, allowDataImage) => secPolicy.isSafeUrl(url, schemes, Boolean(allowDataImage)),
        // Asked of the core on first use, not when the page starts.
        get defaultAllowlist() { return core.defaultAllowlist; },
      }),
    },
    { name: 'mdErrors', dependencies: [], factory: () => ERRORS },
    {
      name: 'md', dependencies: ['mdErrors', 'sanitize'],
      factory: () => {
        const md = createEngine(core);
        md.createMd = (options) => {
          warnRemovedAllowlist(options);
          return createEngine(core, options !== null && typeof options === 'object' ? { ...options } : {});
        };
        md.ContractError = ContractError;
        return md;
      },
    },
    {
      name: 'mdHtmlTheme', dependencies: [],
      factory: () => Object.freeze({ THEMES: core.THEMES, css: (theme) => core.css(theme) }),
    },
    {
      name: 'mdHtmlDocument', dependencies: ['mdHtmlTheme', 'sanitize', 'mdErrors'],
      factory: () => Object.freeze({
        build: (options) => core.build(options),
        renderFragment: (entry, options) => core.renderFragment(entry, options),
      }),
    },
    ...EXTENSION_REGISTRATION.map((name) => ({
      name, dependencies: ['md'], factory: () => coreExtension(name),
    })),
    {
      name: 'mdFullBundle', dependencies: ['md', ...EXTENSION_NAMES],
      factory: (md, ...extensions) => md.use(...extensions),
    },
  ];
  return records;
}

// Registers the core's records in `options.runtime` (a new runtime when absent). The core
// must be loaded: `options.core`, or the one `loadCore()` has loaded.
export function bootstrapMd(options = {}) {
  const runtime = options?.runtime ?? new ModuleRuntime();
  if (typeof runtime.register !== 'function' || typeof runtime.resolve !== 'function') {
    throw new TypeError('bootstrapMd: opts.runtime must be a ModuleRuntime');
  }
  const core = options?.core ?? loadedCore();
  if (!core) throw new TypeError('bootstrapMd: the core is not loaded (await loadCore() first)');
  for (const record of coreModules(core)) runtime.register(record);
  const resolve = (name) => runtime.resolve(name);
  return Object.freeze({
    runtime,
    resolve,
    get md() { return resolve('md'); },
    get mdFull() { return resolve('mdFullBundle'); },
    get htmlDocument() { return resolve('mdHtmlDocument'); },
  });
}
