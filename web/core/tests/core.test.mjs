// The wrappers over the WebAssembly modules: errors as the core raised them, values that JSON
// cannot carry, memory growth between calls, the module records and the converter's build.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { loadCore } from '../core.js';
import { loadDiagram } from '../diagram.js';
import { bootstrapMd, coreModules } from '../records.js';
import { build } from '../build_request.js';
import { ContractError, MdError, isMdError } from '../errors.js';
import { ModuleRuntime } from '../../runtime/module_runtime.js';

let core;
before(async () => { core = await loadCore(); });

test('coded errors of the core are thrown as ContractErrors with code, message and context', () => {
  const cases = [
    [() => core.build({ documents: [] }), 'md/document-bad-input', 'mdHtmlDocument: documents must be a non-empty array', { index: null, field: 'documents' }],
    [() => core.build({ documents: [{ path: 'a.md', source: '' }], lang: 'not a tag' }), 'md/document-bad-option', 'mdHtmlDocument.build: "lang" must be a BCP 47-like language tag', { option: 'lang', got: 'not a tag' }],
    [() => core.renderFragment({ path: 'a.md', source: '' }, { reservedIds: 'a' }), 'md/document-bad-option', 'mdHtmlDocument.build: "reservedIds" must be an iterable of strings', { option: 'reservedIds', got: 'a' }],
    [() => core.css('sepia'), 'md/document-bad-option', 'mdHtmlTheme.css: unknown theme "sepia" (expected light | dark | auto)', { option: 'theme', got: 'sepia', expected: ['light', 'dark', 'auto'] }],
    [() => core.render(42), 'md/parse-not-string', 'md.parse: expected a string, got number', { gotType: 'number' }],
  ];
  for (const [run, code, message, context] of cases) {
    assert.throws(run, (e) => {
      assert.ok(e instanceof ContractError && e instanceof MdError && e instanceof Error && isMdError(e));
      assert.deepEqual({ code: e.code, message: e.message, context: e.context, name: e.name }, { code, message, context, name: 'ContractError' });
      assert.ok(Object.keys(e).includes('name'), 'name is enumerable');
      return true;
    }, message);
  }
});

test('sets, other iterables and infinite limits cross the boundary as the core expects', () => {
  const entry = { path: 'a.md', source: '## Setup\n\n## Setup\n' };
  const withSet = core.renderFragment(entry, { reservedIds: new Set(['setup']) });
  const withGenerator = core.renderFragment(entry, { reservedIds: (function* () { yield 'setup'; })() });
  assert.deepEqual(withSet.headings.map((h) => h.id), ['setup-2', 'setup-1']);
  assert.deepEqual(withGenerator.headings, withSet.headings);
  const deep = `${'>'.repeat(1001)} x`;
  assert.throws(() => core.render(deep), { code: 'md/limit-exceeded' });
  assert.match(core.render(deep, { options: { maxDepth: Infinity } }), /<blockquote>/);
  // Schemes as a set; sanitiser options with sets of attribute names.
  assert.equal(core.isSafeUrl('tel:1', new Set(['http'])), false);
  assert.equal(core.sanitizeHtml('<b title="t" id="i">x</b>', { allowedAttributes: { b: new Set(['title']) } }), '<b title="t">x</b>');
});

test('calls keep working after a call grows the module memory', () => {
  const big = `${'word '.repeat(200)}\n\n`.repeat(20_000);  // 20 MB in, more out: past the first 16 MB
  assert.ok(core.render(big, { options: { maxNodes: Infinity } }).length > big.length);
  assert.equal(core.render('*a* ü'), '<p><em>a</em> ü</p>\n');
});

test('bootstrapMd registers the core records and resolves them lazily', () => {
  const runtime = new ModuleRuntime();
  const md = bootstrapMd({ runtime });
  assert.equal(md.runtime, runtime);
  assert.deepEqual(runtime.snapshot().map((s) => s.instantiated), runtime.snapshot().map(() => false));
  const snapshot = Object.fromEntries(runtime.snapshot().map((s) => [s.name, [s.version, s.type]]));
  assert.deepEqual(snapshot.secPolicy, ['1.0.0', 'fw.dom.rendering']);
  assert.deepEqual(snapshot.sanitize, ['0.0.0', 'fw.dom.rendering']);
  assert.deepEqual(snapshot.mdHtmlDocument, ['0.0.0', null]);

  const full = md.mdFull;
  assert.equal(md.md, full);
  assert.deepEqual(full.extensions.map((e) => e.name), ['mdFrontmatter', 'mdFootnotes', 'mdMath', 'mdSubsuper',
    'mdHighlight', 'mdEmoji', 'mdToc', 'mdWikilinks', 'mdAdmonitions', 'mdMermaid']);
  assert.equal(full.renderHtml('H~2~O ==mark== :smile:'), core.render('H~2~O ==mark== :smile:', { extensions: full.extensions.map((e) => e.name) }));
  assert.throws(() => full.use({ name: 'x' }), { code: 'md/use-bad-extension' });

  const page = md.htmlDocument.build({ documents: [{ path: 'notes/Read Me.md', source: 'text' }] });
  assert.equal(page.documents[0].title, 'Read Me');
  assert.deepEqual(page.warnings, [{ code: 'title/fallback', document: 'notes/Read Me.md', detail: 'Read Me' }]);

  // Through the sanitiser the picture flag is strict; the policy alone lets a picture through.
  const picture = 'data:image/png;base64,AAAA';
  assert.equal(md.resolve('secPolicy').isSafeUrl(picture), true);
  assert.equal(md.resolve('sanitize').isSafeUrl(picture), false);
  assert.equal(md.resolve('sanitize').isSafeUrl(picture, undefined, 1), true);
  assert.ok(md.resolve('sanitize').defaultAllowlist.tags.has('wbr'));

  assert.throws(() => bootstrapMd({ runtime: {} }), { name: 'TypeError', message: 'bootstrapMd: opts.runtime must be a ModuleRuntime' });
  assert.ok(bootstrapMd().runtime instanceof ModuleRuntime);
  assert.equal(coreModules(core).length, 17);
});

test('the converter\'s build joins the core and the diagram module and never throws', async () => {
  const runtime = new ModuleRuntime();
  const { diagramModules } = await import('../diagram_modules.js');
  runtime.registerAllDeep(diagramModules);
  const engine = runtime.resolve('graphic.diagram');
  assert.deepEqual(Object.keys(engine), ['render', 'detect', 'families', 'replaceMermaidContainers']);
  assert.equal(engine.families.length, 30);

  const documents = [
    { path: 'a.md', source: '# A\n' },
    { path: 'b.md', source: '```mermaid\npie\n"x" : 1\n```\n\n```mermaid\npie\n"y" : oops\n```\n' },
  ];
  const drawn = build(core, documents, { theme: 'light' }, engine);
  assert.equal(drawn.ok, true);
  assert.equal(drawn.fileName, 'documents.html');
  assert.match(drawn.html, /<div class="zel-diagram-host"><svg/);
  const drawingWarnings = drawn.warnings.filter((w) => w.code.startsWith('diagram/'));
  assert.ok(drawingWarnings.length > 0 && drawingWarnings.every((w) => w.document === 'b.md' && w.detail.startsWith('diagram 2: ')), JSON.stringify(drawn.warnings));

  const plain = build(core, documents, { theme: 'light' });
  assert.equal(plain.html.includes('<svg'), false);
  assert.deepEqual(build(core, documents, { lang: '!!' }).error.code, 'md/document-bad-option');
  assert.deepEqual(build(core, documents, {}, { render() {} }).error.code, 'error');

  const diagram = await loadDiagram();
  assert.deepEqual(diagram.render(undefined, { measure: () => 1 }).warnings.map((w) => w.code), diagram.render('').warnings.map((w) => w.code));
});
