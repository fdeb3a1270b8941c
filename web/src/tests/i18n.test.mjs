import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { ModuleRuntime } from '../../runtime/module_runtime.js';
import {
  i18n, chooseLocale, startLocale, storeLocale, loadCatalogs, converterTexts, LOCALE_KEY,
} from '../i18n.js';

const CATALOGS = JSON.parse(readFileSync(new URL('../../../app/catalog.json', import.meta.url), 'utf8'));
const NNBSP = '\u202f';

const { create } = new ModuleRuntime().register(i18n).resolve('i18n');
const make = (locale, catalogs = CATALOGS) => create({ locale, fallback: 'en', catalogs });

test('the catalog file has every text in both languages, and nothing more in one than the other', () => {
  const keys = (o, p = '') => Object.entries(o).flatMap(([k, v]) => (
    typeof v === 'object' ? keys(v, `${p}${k}.`) : [[`${p}${k}`, v]]));
  const en = keys(CATALOGS.en);
  const fr = keys(CATALOGS.fr);
  assert.deepEqual(fr.map(([k]) => k), en.map(([k]) => k));
  for (const [k, v] of [...en, ...fr]) assert.ok(typeof v === 'string' && v.trim(), k);
  // French typography: the space before a colon or semicolon is the narrow no-break one.
  for (const [k, v] of fr) assert.doesNotMatch(v, /[ \u00a0][:;]/, k);
});

test('plural forms follow each language\'s rules, with the count formatted by the caller', () => {
  const cases = [
    ['en', 'files.size', 1, null, '1 byte'],
    ['en', 'files.size', 1536, '1,536', '1,536 bytes'],
    ['fr', 'files.size', 1536, `1${NNBSP}536`, `1${NNBSP}536 octets`],
    ['en', 'result.notes', 0, null, '0 notes about links'],
    ['en', 'result.notes', 1, null, 'One note about links'],
    // French puts 0 and 1.5 with one.
    ['fr', 'result.notes', 0, null, 'Une remarque sur les liens'],
    ['fr', 'result.notes', 1.5, null, 'Une remarque sur les liens'],
    ['fr', 'result.notes', 2, null, '2 remarques sur les liens'],
  ];
  for (const [lang, key, count, shown, want] of cases) {
    const tr = make(lang);
    const values = shown === null ? undefined : { count: tr.format(count, 'number') };
    if (shown !== null) assert.equal(values.count, shown);
    assert.equal(tr.tn(key, count, values), want, `${lang} ${key} ${count}`);
  }
});

test('a plural entry without the chosen form uses other, and a non-plural key gives the key', () => {
  const tr = create({ catalogs: { en: { a: { other: '{count} things', few: 'x' }, b: { one: 'just one' }, c: 'text' } } });
  assert.equal(tr.tn('a', 1), '1 things');
  assert.equal(tr.tn('b', 5), 'b');
  assert.equal(tr.tn('c', 1), 'c');
  assert.equal(tr.tn('missing', 1), 'missing');
});

test('t fills the placeholders it has values for and leaves the others', () => {
  const tr = make('en');
  const cases = [
    ['files.remove', { name: 'a.md' }, 'Remove a.md'],
    ['files.remove', {}, 'Remove {name}'],
    ['files.remove', undefined, 'Remove {name}'],
    ['result.keyHint', { label: 'Save', key: 'Ctrl+S' }, 'Save (Ctrl+S)'],
    ['about.build', { version: 0 }, 'build 0'],
    // A value is put in as text once; its own braces are not filled again.
    ['files.remove', { name: '{name}' }, 'Remove {name}'],
    ['files.remove', { name: '$&' }, 'Remove $&'],
  ];
  for (const [key, values, want] of cases) assert.equal(tr.t(key, values), want, key);
});

test('a key that finds no text gives the key itself', () => {
  const tr = make('fr');
  for (const key of ['nope.nothing', 'files.size', 'files.remove.deeper', '', 'constructor', 'app.toString', 'app.']) {
    assert.equal(tr.t(key), key);
  }
});

test('the fallback language fills what the current one lacks; has looks at the current one only', () => {
  const tr = create({
    locale: 'fr',
    catalogs: { en: { only: { en: 'English only' }, both: 'both en' }, fr: { both: 'les deux' } },
  });
  assert.equal(tr.t('only.en'), 'English only');
  assert.equal(tr.t('both'), 'les deux');
  assert.equal(tr.has('both'), true);
  assert.equal(tr.has('only.en'), false);
  tr.setLocale('de');
  assert.equal(tr.locale, 'de');
  assert.equal(tr.t('both'), 'both en');
  assert.equal(tr.fallback, 'en');
});

test('the translator keeps its own copy; addCatalog merges records and replaces texts', () => {
  const catalogs = { en: { a: { b: 'one', c: 'two' } } };
  const tr = create({ catalogs });
  catalogs.en.a.b = 'changed';
  assert.equal(tr.t('a.b'), 'one');
  const extra = { a: { c: 'TWO', d: { e: 'deep' } } };
  tr.addCatalog('en', extra);
  extra.a.d.e = 'changed';
  assert.deepEqual([tr.t('a.b'), tr.t('a.c'), tr.t('a.d.e')], ['one', 'TWO', 'deep']);
  tr.addCatalog('en', { a: 'flat' });
  assert.equal(tr.t('a'), 'flat');
  tr.addCatalog('fr', { a: 'plat' });
  tr.setLocale('fr');
  assert.equal(tr.t('a'), 'plat');
});

test('format follows the current language for every kind', () => {
  const day = Date.UTC(2024, 2, 5, 12);
  const cases = [
    ['en', 1234567.5, 'number', {}, '1,234,567.5'],
    ['fr', 1234567.5, 'number', {}, `1${NNBSP}234${NNBSP}567,5`],
    ['en', 3.5, 'currency', {}, '$3.50'],
    ['fr', 3.5, 'currency', { currency: 'EUR' }, `3,50${'\u00a0'}€`],
    ['en', day, 'date', { timeZone: 'UTC', dateStyle: 'long' }, 'March 5, 2024'],
    ['fr', new Date(day), 'date', { timeZone: 'UTC', dateStyle: 'long' }, '5 mars 2024'],
    ['en', -1, 'relative', {}, 'yesterday'],
    ['fr', -1, 'relative', {}, 'hier'],
    ['en', 0, 'relative', { value: 3, unit: 'week' }, 'in 3 weeks'],
  ];
  for (const [lang, value, kind, options, want] of cases) {
    assert.equal(make(lang).format(value, kind, options), want, `${lang} ${kind}`);
  }
});

test('format refuses an unknown kind; a language that is not a tag formats as the fallback', () => {
  assert.throws(() => make('en').format(1, 'percent'), { message: 'i18n.format: unknown type "percent"' });
  const tr = make('not a tag!');
  assert.equal(tr.format(1536, 'number'), '1,536');
  assert.equal(tr.tn('files.size', 1), '1 byte');
});

test('the language at start: stored choice first, then the browser\'s, else English', () => {
  const nav = (languages) => ({ languages });
  const store = (value) => ({ get: (key) => (key === LOCALE_KEY ? value : undefined) });
  const cases = [
    [undefined, ['fr-CA', 'en'], 'fr'],
    [undefined, ['de-DE', 'en-GB'], 'en'],
    [undefined, ['de'], 'en'],
    [undefined, [], 'en'],
    [undefined, ['  FR_be '], 'fr'],
    ['en', ['fr-FR'], 'en'],
    ['fr', ['en'], 'fr'],
    ['de', ['fr'], 'fr'],
    [42, ['fr'], 'fr'],
  ];
  for (const [stored, languages, want] of cases) {
    assert.equal(startLocale({ store: store(stored), navigator: nav(languages) }), want, `${stored} ${languages}`);
  }
  const broken = { get() { throw new Error('denied'); } };
  assert.equal(startLocale({ store: broken, navigator: nav(['fr']) }), 'fr');
  assert.equal(startLocale({ store: null, navigator: { language: 'fr-FR' } }), 'fr');
  assert.equal(chooseLocale([null, undefined, '', 'fr']), 'fr');
});

test('storing the choice writes the language under its key and ignores a failing store', () => {
  const saved = {};
  storeLocale({ set: (k, v) => { saved[k] = v; } }, 'fr');
  assert.deepEqual(saved, { [LOCALE_KEY]: 'fr' });
  assert.doesNotThrow(() => storeLocale({ set() { throw new Error('full'); } }, 'fr'));
  assert.doesNotThrow(() => storeLocale(null, 'fr'));
});

test('the converter\'s view switches with the translator and formats numbers', () => {
  const tr = make('en');
  const texts = converterTexts(tr);
  texts.setLocale('fr');
  assert.equal(tr.locale, 'fr');
  assert.equal(texts.locale, 'fr');
  assert.equal(texts.number(1536), `1${NNBSP}536`);
  assert.equal(texts.tn('files.size', 2, { count: texts.number(2) }), '2 octets');
});

test('loading the catalogs gives the file\'s records, or none when it cannot be had', async (t) => {
  t.mock.method(console, 'warn', () => {});
  const answer = (status, body) => async () => ({ ok: status === 200, status, json: async () => body });
  assert.deepEqual(await loadCatalogs({ fetch: answer(200, CATALOGS) }), CATALOGS);
  assert.deepEqual(await loadCatalogs({ fetch: answer(404, null) }), {});
  assert.deepEqual(await loadCatalogs({ fetch: answer(200, ['not', 'a', 'record']) }), {});
  assert.deepEqual(await loadCatalogs({ fetch: async () => { throw new TypeError('offline'); } }), {});
});
