// The WebAssembly modules answer byte for byte what the same boundary answers natively: the
// engine on every CommonMark example, page builds with every option, the build request with
// its diagram pass, the sanitiser, the themes, and the diagram engine.
import { before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { callText, instantiate } from '../../web/core/wasm.js';
import { ROOT, native } from './native.mjs';

let core;
let diagram;
before(async () => {
  [core, diagram] = await Promise.all([instantiate('pagewright-core'), instantiate('pagewright-diagram')]);
});

// Each call answered by the module and by the driver; the first few differences reported.
function assertParity(module, calls) {
  const expected = native(calls);
  const differences = [];
  calls.forEach(([operation, request], i) => {
    const got = callText(module, operation, request);
    if (got === expected[i]) return;
    let at = 0;
    while (got[at] === expected[i][at]) ++at;
    const around = (text) => text.slice(Math.max(0, at - 80), at + 80);
    differences.push({ operation, request: JSON.stringify(request).slice(0, 160), at, wasm: around(got), native: around(expected[i]) });
  });
  assert.deepEqual(differences.slice(0, 3), [], `${differences.length} of ${calls.length} answers differ`);
}

const examples = JSON.parse(readFileSync(join(ROOT, 'engine/tests/data/commonmark/examples.json'), 'utf8'));
const ALL_EXTENSIONS = ['mdFrontmatter', 'mdFootnotes', 'mdMath', 'mdSubsuper', 'mdHighlight',
  'mdEmoji', 'mdToc', 'mdWikilinks', 'mdAdmonitions', 'mdMermaid'];

test('the engine on every CommonMark example: HTML safe and unsafe with every extension, XML and Markdown', () => {
  const variants = [
    {},
    { options: { safe: false, smart: true, smartDashes: true, sourcepos: true }, extensions: ALL_EXTENSIONS },
    { options: { sanitize: true, safe: false, softbreak: '<br />\n' } },
    { to: 'xml' },
    { to: 'markdown' },
  ];
  const calls = [];
  for (const variant of variants) {
    for (const e of examples) calls.push(['md_render', { source: e.markdown, ...variant }]);
  }
  assertParity(core, calls);
});

const DOCUMENTS = [
  { path: 'guide/intro.md', source: '---\ntitle: "Intro"\n---\n# Welcome\n\n[[toc]]\n\n## Setup\n\nSee [the reference](../ref.md#options), [missing](gone.md) and <https://example.com>.\n\n- [x] done\n- [ ] open\n\n> [!NOTE]\n> Footnote here[^1].\n\n[^1]: The note.\n\n<span onclick="x()" style="color:red">raw</span><script>bad()</script>\n' },
  { path: 'ref.md', title: 'Reference', source: '# Reference\n\n## Options\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n!!! warning "Careful"\n    Indented box.\n\n```mermaid\npie\n"x" : 1\n```\n\n## Setup\n\nSame slug as in the guide.\n' },
  { path: 'guide/intro.md', source: '# Again\n\nA repeated path, ![pic](data:image/png;base64,AAAA) and [js](javascript:alert(1)).\n' },
];

test('page builds with every option, fragments, themes, the sanitiser and coded errors', () => {
  const every = {
    documents: DOCUMENTS, theme: 'dark', lang: 'fr-CA', title: 'Every </title> option', css: 'p { color: red } </style>',
    toc: { minLevel: 1, maxLevel: 4, minHeadings: 1 }, labels: { toc: 'Sommaire' },
    classification: { label: 'Internal', version: '1.2', date: '2024-05-01' },
    links: { external: 'same-tab', unresolved: 'keep' }, extras: ['mdFrontmatter', 'mdFootnotes', 'mdToc', 'mdAdmonitions', 'mdMath', 'mdEmoji'],
    notice: { source: 'docs --> here */', extra: 'extra line' },
  };
  assertParity(core, [
    ['page_build', every],
    ['page_build', { documents: DOCUMENTS }],
    ['page_build', { documents: [DOCUMENTS[0]], theme: 'light', toc: false }],
    ['page_build', { documents: DOCUMENTS, theme: 'sepia' }],
    ['page_build', { documents: [{ path: 'a.md', source: 1 }] }],
    ['page_build', { documents: DOCUMENTS, toc: { minLevel: 3, maxLevel: 2 } }],
    ['render_fragment', { entry: DOCUMENTS[1], options: { idPrefix: 'ref--', reservedIds: ['ref--setup', 'options'], links: { external: 'new-tab' } } }],
    ['render_fragment', { entry: { path: 'x.md', source: '' }, options: { reservedIds: [1] } }],
    ['theme_css', {}], ['theme_css', { theme: 'light' }], ['theme_css', { theme: 'dark' }], ['theme_css', { theme: 5 }],
    ['themes', {}], ['default_allowlist', {}],
    ['sanitize_html', { html: '<p onclick="x" class="c">a</p><a href="java\nscript:x" target="_blank">l</a><img src="data:image/png;base64,AA"><input type="checkbox" checked disabled>', options: { allowDataImage: true, allowedTags: ['p', 'a', 'img'] } }],
    ['is_safe_url', { url: 'data:image/png;base64,AA' }], ['is_safe_url', { url: 'data:image/png;base64,AA', allowDataImage: false }],
    ['is_safe_url', { url: 'TEL:123', schemes: ['tel'] }],
  ]);
});

const diagramBlocks = (text) => [...text.matchAll(/^```mermaid\n([\s\S]*?)^```$/gm)].map((m) => m[1]);
// A kind's test sources: the C++ string literals of its test that open a drawing of it.
function kindSources(kind, header) {
  const cpp = readFileSync(join(ROOT, `diagram/kinds/${kind}/tests/${kind}_test.cpp`), 'utf8');
  return [...cpp.matchAll(/"((?:[^"\\\n]|\\.)*)"/g)]
    .map((m) => { try { return JSON.parse(`"${m[1]}"`); } catch { return null; } })
    .filter((s) => s !== null && header.test(s));
}

test('the diagram engine, the build request and the diagram pass', () => {
  const examplesText = readFileSync(join(ROOT, 'examples/diagrams.md'), 'utf8');
  const sources = [...diagramBlocks(examplesText), ...kindSources('pie', /^\s*pie\b/),
    ...kindSources('packet', /^\s*packet/), ...kindSources('kanban', /^\s*kanban/),
    ...kindSources('mindmap', /^(---[\s\S]*---\n)?mindmap\n/),
    ...kindSources('quadrant', /^\s*quadrantChart/), ...kindSources('treemap', /^\s*treemap/),
    ...kindSources('sankey', /^\s*sankey/), ...kindSources('sequence', /^\s*sequenceDiagram/),
    ...kindSources('gantt', /^gantt\n/), ...kindSources('timeline', /^timeline/),
    ...kindSources('journey', /^(---[\s\S]*---\n)?journey\n/),
    ...kindSources('class', /^\s*classDiagram/), ...kindSources('er', /^\s*erDiagram/),
    ...kindSources('state', /^\s*stateDiagram/),
    'flowchart TD\n  A[Start] --> B{Choice}\n  B -. no .-> A\n', 'graph LR; a-->b; b-->c', 'sequenceDiagram\nA->>B: hi', 'nonsense', ''];
  assert.ok(sources.length > 10, 'diagram sources found');
  const calls = [];
  for (const source of sources) {
    calls.push(['diagram_render', { source }], ['diagram_detect', { source }]);
    calls.push(['diagram_render', { source, options: { idPrefix: 'p1', fontSize: 20, theme: 'dark', title: 'T', limits: { maxNodes: 2 } } }]);
  }
  calls.push(['diagram_families', {}]);
  calls.push(['diagram_replace', { html: `<p>a</p><div class="mermaid">${sources[1]}</div><pre class="mermaid">pie\n"&lt;b&gt;" : 1</pre>` }]);
  assertParity(diagram, calls);

  // The converter's path: the build request in the core module, the pass in the diagram one.
  const documents = [{ path: 'README.md', source: '# Top\n\nNo drawing.\n' }, { path: 'diagrams.md', source: examplesText }];
  const requests = [
    ['build_request', { documents, options: { theme: 'auto', title: 'Q3 / Q4 review', lang: 'fr', tocLabel: 'Sommaire', classification: { label: 'L', version: ' ', date: '' }, css: 'x{}' } }],
    ['build_request', { documents: [{ path: '', source: 'x' }] }],
    ['file_name', { documents, title: 'Q3 / Q4 review' }], ['holds_diagram', { documents }],
    ['diagram_css', { documents }], ['width_css', { width: 'wide' }], ['toc_label', { pageLang: 'fr-CA', interfaceLang: 'en' }],
  ];
  assertParity(core, requests);
  const outcome = JSON.parse(callText(core, ...requests[0])).outcome;
  assert.equal(outcome.ok, true);
  assertParity(diagram, [['diagram_pass', { html: outcome.html, paths: outcome.documents.map((d) => d.path) }]]);
});

test('every example page of the repository builds alike', () => {
  const dir = join(ROOT, 'examples');
  const documents = [];
  const walk = (folder, prefix) => {
    for (const entry of readdirSync(folder, { withFileTypes: true }).sort((a, b) => a.name.localeCompare(b.name))) {
      if (entry.isDirectory()) walk(join(folder, entry.name), `${prefix}${entry.name}/`);
      else if (entry.name.endsWith('.md')) documents.push({ path: prefix + entry.name, source: readFileSync(join(folder, entry.name), 'utf8') });
    }
  };
  walk(dir, '');
  assertParity(core, [['build_request', { documents, options: { theme: 'auto' } }]]);
});

// Clusters and shapes drawn from arcs: std::sin, std::cos and std::hypot differ in the last
// bit between the native C library and the WebAssembly one (hypot for about one pair in
// seven), and the layered layout compares lengths with thresholds and clips edges against
// arcs. Should these drawings ever differ, look there first.
test('flowcharts with clusters and round shapes draw alike', () => {
  const sources = ['flowchart TD\n  A[Start] --> B{Choice}\n  B -->|yes| C[Done]\n  B -. no .-> A\n  subgraph S [Group]\n    C\n  end\n',
    'flowchart TD\n  A[Start] --> B{Choice}\n  B -->|yes| C((Done))\n  B -. no .-> A\n',
    'flowchart LR\n  a([Stadium]) --> b[(Database)] --> c((Circle)) --> d(((Double)))\n'];
  assertParity(diagram, sources.map((source) => ['diagram_render', { source }]));
});
