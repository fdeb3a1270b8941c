// The core module — Markdown engine, page builder, themes, sanitiser and the converter's
// build request — loaded once and offered as plain functions over its exports.
import { call, instantiate, prefetch } from './wasm.js';
import { nextTask } from '../runtime/tasks.js';

let loading = null;
let loaded = null;

// The core, loading it on first use.
// `options.compile`: see `instantiate`.
export function loadCore(options) {
  // Its first calls in a task of their own, after the one that instantiated it.
  loading ??= instantiate('pagewright-core', options).then(
    async (module) => {
      await nextTask();
      loaded = makeCore(module);
      return loaded;
    },
    (error) => { loading = null; throw error; },
  );
  return loading;
}

// Fetches and compiles the core away from the page's thread, so that a later `loadCore`
// has only to instantiate it.
export const prefetchCore = () => prefetch('pagewright-core');

// The core when `loadCore` has finished, else null.
export const loadedCore = () => loaded;

// Any iterable but a string travels as a list; anything else as it is, for the core to judge.
const listOf = (value) => (value !== null && typeof value === 'object'
  && typeof value[Symbol.iterator] === 'function' ? [...value] : value);

function freezeAllowlist({ tags, attributes, urlSchemes }) {
  const byTag = {};
  for (const [tag, names] of Object.entries(attributes)) byTag[tag] = Object.freeze(new Set(names));
  return Object.freeze({
    tags: Object.freeze(new Set(tags)),
    attributes: Object.freeze(byTag),
    urlSchemes: Object.freeze(urlSchemes),
  });
}

export function makeCore(module) {
  const op = (name, request) => call(module, name, request);
  let allowlist = null;
  return Object.freeze({
    // Page builder: build options → { html, documents, warnings }.
    build: (options) => op('page_build', options),
    // One document → { id, path, title, html, headings, warnings }.
    renderFragment(entry, options) {
      const o = options !== null && typeof options === 'object' ? { ...options } : options;
      if (o && o.reservedIds !== undefined && typeof o.reservedIds !== 'string') o.reservedIds = listOf(o.reservedIds);
      return op('render_fragment', { entry, options: o });
    },
    THEMES: Object.freeze(op('themes', {}).themes),
    css: (theme) => op('theme_css', { theme }).css,
    sanitizeHtml: (html, options) => op('sanitize_html', { html, options }).html,
    // The address check itself: `allowDataImage` absent lets data: pictures through.
    isSafeUrl: (url, schemes, allowDataImage) =>
      op('is_safe_url', { url, schemes: listOf(schemes), allowDataImage }).safe,
    get defaultAllowlist() {
      allowlist ??= freezeAllowlist(op('default_allowlist', {}));
      return allowlist;
    },
    // The engine on a source: `options` as the engine takes them, `extensions` by name,
    // `to` "html" (default), "xml" or "markdown". Answers the text.
    render(source, { options, extensions = [], to = 'html' } = {}) {
      const answer = op('md_render', { source, options, extensions, to });
      return answer[to === 'xml' || to === 'markdown' ? to : 'html'];
    },
    // The converter's build without diagrams: a build outcome, never thrown.
    buildRequest: (documents, options) => op('build_request', { documents, options }).outcome,
    fileName: (documents, title) => op('file_name', { documents, title }).fileName,
    holdsDiagram: (documents) => op('holds_diagram', { documents }).holdsDiagram,
    widthCss: (width) => op('width_css', { width }).css,
    diagramCss: (documents) => op('diagram_css', { documents }).css,
    tocLabel: (pageLang, interfaceLang) => op('toc_label', { pageLang, interfaceLang }).label,
  });
}
