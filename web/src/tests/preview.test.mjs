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
