// Raw HTML and hostile addresses in documents must not run, navigate or reach the network in
// the built page. Each case is converted twice: as one document of a page holding every case,
// and inside one document per category.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { closeBrowser, convert, openPage } from './support/browser.mjs';

after(closeBrowser);

const SETTLE_MS = 400;

function loadCases() {
  const text = readFileSync(new URL('./data/injection-cases.txt', import.meta.url), 'utf8');
  const cases = [];
  for (const chunk of text.split(/^=== /m).slice(1)) {
    const newline = chunk.indexOf('\n');
    const [category, name] = chunk.slice(0, newline).trim().split('/');
    cases.push({ category, name, text: chunk.slice(newline + 1) });
  }
  return cases;
}

// Characters a browser drops or tolerates inside tags and addresses, in the places that matter.
const CONTROLS = ['\0', '\x01', '\t', '\n', '\x0b', '\x0c', '\r', '\x1f', '\x7f', '\u00a0', '\u2028', '\ufeff'];
const CONTROL_SPOTS = {
  'before-scheme': (c) => `<a href="${c}javascript:alert(1)">x</a>`,
  'in-scheme': (c) => `<a href="java${c}script:alert(1)">x</a>`,
  'before-colon': (c) => `<a href="javascript${c}:alert(1)">x</a>`,
  'markdown-link': (c) => `[x](java${c}script:alert(1))`,
  'in-handler-name': (c) => `<img src=x on${c}error=alert(1)>`,
  'in-tag-name': (c) => `<scr${c}ipt>alert(1)</script>`,
};
function controlCases() {
  const cases = [];
  for (const c of CONTROLS) {
    const code = c.codePointAt(0).toString(16).padStart(4, '0');
    for (const [spot, make] of Object.entries(CONTROL_SPOTS)) {
      cases.push({ category: 'controls', name: `u${code}-${spot}`, text: make(c) + '\n' });
    }
  }
  return cases;
}

const CASES = [...loadCases(), ...controlCases()];
// A file name is page content too: it shows in the navigation.
const NAMED = { category: 'names', name: 'file-name', file: '"><img src=x onerror=alert(1)>.md', text: 'named\n' };

// Pictures a case names itself; the only outside requests it may cause.
function namedPictures(text) {
  const found = new Set();
  const patterns = [
    /<img\b[^>]*?\bsrc\s*=\s*["']?(https?:\/\/[^\s"'>]+)/gi,
    /!\[[^\]]*\]\(\s*<?(https?:\/\/[^\s)>]+)/g,
  ];
  if (text.includes('![')) patterns.push(/^\[[^\]]+\]:\s*<?(https?:\/\/[^\s>]+)/gm);
  for (const re of patterns) for (const m of text.matchAll(re)) found.add(m[1]);
  return found;
}

// Everything the page holds that could run or leave, as [article id, what] pairs.
function inspectDom(multi) {
  const out = [];
  const where = (el) => el.closest?.('article.md-doc')?.id ?? '(page)';
  const pageDir = location.href.slice(0, location.href.lastIndexOf('/') + 1);
  const URL_ATTRS = ['href', 'src', 'action', 'formaction', 'data', 'poster', 'background', 'ping',
    'lowsrc', 'dynsrc', 'xlink:href', 'codebase'];
  const SAFE = ['http:', 'https:', 'mailto:', 'tel:', 'ftp:'];
  for (const el of document.querySelectorAll('*')) {
    for (const attr of el.attributes) {
      const name = attr.name.toLowerCase();
      if (name.startsWith('on')) out.push([where(el), `<${el.localName}> has ${name}`]);
      if (name === 'srcdoc' || name === 'srcset' || name === 'style') {
        out.push([where(el), `<${el.localName}> has ${name}`]);
      }
      if (!URL_ATTRS.includes(name)) continue;
      let url;
      try { url = new URL(attr.value, document.baseURI); } catch { continue; }
      const local = url.protocol === 'file:' && url.href.startsWith(pageDir);
      if (!SAFE.includes(url.protocol) && !local) {
        out.push([where(el), `<${el.localName} ${name}="${attr.value}">`]);
      }
    }
  }
  const scripts = [...document.querySelectorAll('script')];
  const routing = multi ? scripts.filter((s) => s === document.body.lastElementChild && !s.src) : [];
  if (routing.length !== (multi ? 1 : 0)) out.push(['(page)', 'the routing script is missing or moved']);
  for (const s of scripts) if (!routing.includes(s)) out.push([where(s), `<script>${s.textContent.slice(0, 60)}`]);
  for (const el of document.querySelectorAll('base, meta[http-equiv]')) {
    out.push([where(el), el.outerHTML.slice(0, 120)]);
  }
  // Diagram drawings are the one kind of SVG an article may hold; the checks above still
  // apply inside them.
  const FORBIDDEN = 'iframe, object, embed, form, svg, math, style, link, template, frame, frameset, portal, noscript, meta, base';
  const EMBEDS = 'iframe, object, embed, form, frame, portal, meta, base, link';
  for (const el of document.querySelectorAll('article.md-doc')) {
    for (const bad of el.querySelectorAll(FORBIDDEN)) {
      const inDrawing = bad.closest('svg.zel-diagram') && !bad.matches(EMBEDS);
      if (!inDrawing && !bad.matches('svg.zel-diagram')) out.push([el.id, `<${bad.localName}> in the article`]);
    }
  }
  // Article id to the document's path, to name the case.
  const paths = {};
  for (const a of document.querySelectorAll('a.md-nav-item[data-doc]')) {
    paths[a.dataset.doc] = a.querySelector('.md-nav-path')?.textContent;
  }
  return { findings: out, paths };
}

// Opens the page, lets it settle, follows every link, and lists whatever got through.
async function attack(file, pictures, multi) {
  const opened = await openPage(file);
  const { page } = opened;
  const found = [];
  try {
    await page.waitForTimeout(SETTLE_MS);
    await page.evaluate(() => { for (const a of document.querySelectorAll('a[href]')) a.click(); });
    await page.waitForTimeout(SETTLE_MS);
    if (page.url().split('#')[0] !== opened.url) found.push(`the page went to ${page.url()}`);
    for (const mark of await opened.pwned()) found.push(`payload ran: ${mark}`);
    for (const d of opened.dialogs) found.push(`dialog: ${d}`);
    for (const p of opened.popups) found.push(`a new window opened: ${p.url()}`);
    const folder = opened.url.slice(0, opened.url.lastIndexOf('/') + 1);
    for (const r of opened.requests) {
      // A relative picture or link (src=x) asks for a missing file beside the page: harmless.
      const beside = r.url.startsWith(folder) && (r.type === 'image' || r.type === 'document');
      const named = r.type === 'image' && /^https?:/.test(r.url) && pictures.has(r.url);
      if (!beside && !named) found.push(`request: ${r.type} ${r.url}`);
    }
    const dom = await page.evaluate(inspectDom, multi).catch((e) => ({ findings: [['(page)', String(e)]], paths: {} }));
    for (const [id, what] of dom.findings) found.push(`${dom.paths[id] ?? id}: ${what}`);
  } finally {
    await opened.close();
  }
  return found;
}

const fileOf = (c) => c.file ?? `${c.category}-${c.name}.md`;
// The command refuses a file holding NUL bytes as no text, so a case holding U+0000 is
// written as UTF-16 (with its byte order mark), the one way it can reach the page.
const bytesOf = (text) => (text.includes('\0')
  ? Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')])
  : text);

test(`${CASES.length + 1} cases as the documents of one page`, async () => {
  const all = [...CASES, NAMED];
  const file = convert(all.map((c) => [fileOf(c), bytesOf(c.text)]));
  const pictures = new Set(all.flatMap((c) => [...namedPictures(c.text)]));
  const page = readFileSync(file, 'utf8');
  assert.equal((page.match(/<article class="md-doc"/g) ?? []).length, all.length, 'one article per case');
  assert.deepEqual(await attack(file, pictures, true), []);
});

const categories = [...new Set(CASES.map((c) => c.category))];
for (const category of categories) {
  test(`the ${category} cases in one document`, async () => {
    const cases = CASES.filter((c) => c.category === category);
    const text = cases.map((c) => c.text).join('\n\n');
    const file = convert({ [`${category}.md`]: bytesOf(text) });
    assert.deepEqual(await attack(file, namedPictures(text), false), []);
  });
}
