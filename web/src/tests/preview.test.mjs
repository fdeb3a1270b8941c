// The page's style sheet as the preview's shadow root reads it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { shadowCss } from '../preview.js';

test('root, html/body and body rules move to the shadow host and the body stand-in', () => {
  for (const [given, expected] of [
    [':root { --a: 1; }', ':host { --a: 1; }'],
    ['@media (prefers-color-scheme: dark) { :root{--a:2} }', '@media (prefers-color-scheme: dark) { :host{--a:2} }'],
    [':rooted { }', ':rooted { }'],
    ['html, body {\n  margin: 0;\n}', ':host, div.md-document {\n  margin: 0;\n}'],
    ['html, body   { x }', ':host, div.md-document { x }'],
    ['html,\nbody { x }', 'html,\nbody { x }'],
    ['body.md-document { font: 15px; } body.md-nav-open aside { }', 'div.md-document { font: 15px; } body.md-nav-open aside { }'],
    [':root { } :root { }', ':host { } :host { }'],
  ]) {
    assert.equal(shadowCss(given), expected, given);
  }
});

test('a page splits at its documents, every one after the first waiting to be parsed', async () => {
  const { splitArticles } = await import('../preview.js');
  const article = (id, body, hidden = ' hidden') => `<article class="md-doc" id="${id}"${hidden}>\n${body}\n</article>\n`;
  const page = (...articles) => `<body><aside>menu</aside>\n<main class="md-main">\n${articles.join('')}</main>\n<script>x('</main>')</script></body>`;
  const one = page(article('a', '<p>A</p>', ''));
  assert.deepEqual(splitArticles(one), { page: one, contents: [] });

  const three = page(article('a', '<p>A</p>', ''), article('b', '<p>&lt;article class="md-doc"&gt; B</p>'), article('c', '<pre>&lt;/article&gt;</pre>'));
  const { page: frame, contents } = splitArticles(three);
  assert.deepEqual(contents, ['\n<p>&lt;article class="md-doc"&gt; B</p>\n', '\n<pre>&lt;/article&gt;</pre>\n']);
  assert.match(frame, /<p>A<\/p>/);
  assert.match(frame, /<article class="md-doc" id="b" hidden><\/article>\n<article class="md-doc" id="c" hidden><\/article>\n<\/main>/);
  // Put back in order, the contents give the page again.
  let i = 0;
  assert.equal(frame.replace(/(id="[bc]" hidden>)/g, (open) => open + contents[i++]), three);
});
