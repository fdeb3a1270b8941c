// Interface texts: a translator over the English and French catalogs, the choice of the
// interface language at start, and the filling of the page's marked elements.

export const LOCALES = Object.freeze(['en', 'fr']);
export const FALLBACK = 'en';
export const LOCALE_KEY = 'zel-pagewright.locale';
// The one catalog file of the program, published at the site root next to index.html.
export const CATALOG_URL = new URL('../catalog.json', import.meta.url);

const PLACEHOLDER = /\{(\w+)\}/g;

const isRecord = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);

function copy(value) {
  if (Array.isArray(value)) return value.map(copy);
  if (!isRecord(value)) return value;
  const out = {};
  for (const [k, v] of Object.entries(value)) out[k] = copy(v);
  return out;
}

function merge(target, source) {
  for (const [k, v] of Object.entries(source)) {
    if (isRecord(v) && Object.hasOwn(target, k) && isRecord(target[k])) merge(target[k], v);
    else target[k] = copy(v);
  }
  return target;
}

// Own members only, so that keys such as "constructor" or "toString" find nothing.
function walk(catalog, key) {
  let node = catalog;
  for (const step of String(key).split('.')) {
    if (!isRecord(node) || !Object.hasOwn(node, step)) return undefined;
    node = node[step];
  }
  return node;
}

function fill(text, values) {
  if (!values || typeof values !== 'object') return text;
  return text.replace(PLACEHOLDER, (whole, name) => (Object.hasOwn(values, name) ? String(values[name]) : whole));
}

function create({ locale = 'en', fallback = 'en', catalogs = {} } = {}) {
  const store = {};
  for (const [lang, catalog] of Object.entries(catalogs ?? {})) {
    if (isRecord(catalog)) store[lang] = copy(catalog);
  }
  let current = locale;
  const plurals = new Map();

  function lookup(key) {
    const found = walk(store[current], key);
    return found !== undefined ? found : walk(store[fallback], key);
  }

  // setLocale takes any text; Intl only takes language tags, so anything else is formatted as
  // the fallback language (and, failing that, as the platform's default).
  function intlLocale() {
    for (const tag of [current, fallback]) {
      try {
        if (Intl.getCanonicalLocales(tag).length) return tag;
      } catch { /* not a language tag */ }
    }
    return undefined;
  }

  // Building a formatter costs far more than using one, and rows format their sizes at every
  // refresh: one per kind, language and options.
  const formatters = new Map();
  function formatter(Kind, tag, opts) {
    const key = `${Kind.name}|${tag}|${JSON.stringify(opts)}`;
    let made = formatters.get(key);
    if (!made) {
      made = new Kind(tag, opts);
      formatters.set(key, made);
    }
    return made;
  }

  function category(count) {
    const tag = intlLocale();
    let rules = plurals.get(tag);
    if (!rules) {
      rules = new Intl.PluralRules(tag);
      plurals.set(tag, rules);
    }
    return rules.select(Number(count));
  }

  return {
    get locale() { return current; },
    get fallback() { return fallback; },

    t(key, values) {
      const text = lookup(key);
      return typeof text === 'string' ? fill(text, values) : String(key);
    },

    tn(key, count, values) {
      const entry = lookup(key);
      if (!isRecord(entry)) return String(key);
      const pick = (name) => (Object.hasOwn(entry, name) && typeof entry[name] === 'string' ? entry[name] : undefined);
      const text = pick(category(count)) ?? pick('other');
      if (text === undefined) return String(key);
      return fill(text, { count, ...(values ?? {}) });
    },

    has(key) {
      return walk(store[current], key) !== undefined;
    },

    setLocale(lang) {
      current = lang;
    },

    addCatalog(lang, catalog) {
      if (!isRecord(catalog)) return;
      if (!isRecord(store[lang])) store[lang] = {};
      merge(store[lang], catalog);
    },

    format(value, kind, options = {}) {
      const tag = intlLocale();
      const opts = options ?? {};
      switch (kind) {
        case 'number':
          return formatter(Intl.NumberFormat, tag, opts).format(value);
        case 'currency':
          return formatter(Intl.NumberFormat, tag, { ...opts, style: 'currency', currency: opts.currency ?? 'USD' }).format(value);
        case 'date':
          return formatter(Intl.DateTimeFormat, tag, opts).format(value instanceof Date ? value : new Date(value));
        case 'relative': {
          const { value: given, unit = 'day', ...rest } = opts;
          return formatter(Intl.RelativeTimeFormat, tag, { numeric: 'auto', ...rest }).format(given ?? value, unit);
        }
        default:
          throw new Error(`i18n.format: unknown type "${kind}"`);
      }
    },
  };
}

export const i18n = {
  name: 'i18n',
  version: '1.0.0',
  type: 'fw.io.i18n',
  dependencies: [],
  factory() {
    return { create };
  },
};

export { create as createTranslator };

// The first candidate whose language part ("fr" of "fr-CA" or "fr_CA") the catalog has.
export function chooseLocale(candidates, available = LOCALES) {
  for (const candidate of candidates ?? []) {
    const lang = String(candidate ?? '').trim().toLowerCase().split(/[-_]/)[0];
    if (available.includes(lang)) return lang;
  }
  return 'en';
}

export function browserLanguages(nav = globalThis.navigator) {
  if (!nav) return [];
  if (Array.isArray(nav.languages) && nav.languages.length) return [...nav.languages];
  return nav.language ? [nav.language] : [];
}

// store: the local store of the storage service (get/set of JSON values), or nothing.
export function readStoredLocale(store) {
  try {
    return store ? store.get(LOCALE_KEY) : undefined;
  } catch {
    return undefined;
  }
}

export function storeLocale(store, lang) {
  try {
    if (store) store.set(LOCALE_KEY, lang);
  } catch { /* a full or refused store only loses the choice */ }
}

// The interface language at start: the stored choice, then the browser's languages.
export function startLocale({ store, navigator: nav = globalThis.navigator } = {}) {
  return chooseLocale([readStoredLocale(store), ...browserLanguages(nav)]);
}

// The catalogs of the program, from its one catalog file. A file that cannot be had gives no
// catalogs, and every text then shows as its key.
export async function loadCatalogs({ url = CATALOG_URL, fetch: get = globalThis.fetch } = {}) {
  try {
    const response = await get(url, { credentials: 'same-origin' });
    if (!response.ok) throw new Error(`HTTP ${response.status}`);
    const data = await response.json();
    return isRecord(data) ? data : {};
  } catch (err) {
    console.warn(`i18n: the catalog could not be loaded (${err?.message ?? err})`);
    return {};
  }
}

// The view of a translator that the converter works with.
export function converterTexts(translator) {
  return {
    t: (key, values) => translator.t(key, values),
    tn: (key, count, values) => translator.tn(key, count, values),
    number: (value) => translator.format(value, 'number'),
    setLocale: (lang) => translator.setLocale(lang),
    get locale() { return translator.locale; },
  };
}

// Root language, every data-i18n element's whole text, and the window title.
export function fillPage(doc, translator) {
  doc.documentElement.lang = translator.locale;
  for (const el of doc.querySelectorAll('[data-i18n]')) {
    el.textContent = translator.t(el.getAttribute('data-i18n'));
  }
  doc.title = translator.t('app.title');
}

// The header's language select: starts on the current language; a change stores the choice
// and hands the new language to `onSwitch`, which switches the translators and relabels.
export function bindLanguageSelect(select, { translator, store, onSwitch } = {}) {
  if (!select) return () => {};
  if (translator) select.value = translator.locale;
  const changed = () => {
    const lang = select.value;
    if (translator) translator.setLocale(lang);
    storeLocale(store, lang);
    if (onSwitch) onSwitch(lang);
  };
  select.addEventListener('change', changed);
  return () => select.removeEventListener('change', changed);
}

export default i18n;
