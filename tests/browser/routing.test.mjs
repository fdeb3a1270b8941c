// A page of several documents shows one article at a time, chosen by the location hash.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, convert, openPage } from './support/browser.mjs';

const FILES = {
  'a.md': '# Alpha\n\nFirst document. [to b](b.md) and [setup](sub/c.md#setup).\n',
  'b.md': '# Beta\n\nSecond document. [back to a](a.md)\n',
  // Enough text above the heading that reaching it needs a scroll.
  'sub/c.md': `# Gamma\n\n${'Filler paragraph.\n\n'.repeat(80)}## Setup\n\nHow to set up. [to a](../a.md)\n`,
};

let file;
before(() => { file = convert(FILES); });

const opened = [];
after(async () => {
  await Promise.all(opened.map((o) => o.close()));
  await closeBrowser();
});
async function open(options) {
  const o = await openPage(file, options);
  opened.push(o);
  return o.page;
}

// Which articles show, and which navigation items are marked.
const state = (page) => page.evaluate(() => ({
  shown: [...document.querySelectorAll('article.md-doc')].filter((a) => a.checkVisibility()).map((a) => a.id),
  active: [...document.querySelectorAll('a.md-nav-item.active')].map((a) => a.dataset.doc),
}));

test('at load only the first article shows', async () => {
  const page = await open();
  assert.deepEqual(await state(page), { shown: ['a'], active: ['a'] });
});

test('a navigation item shows its article and is marked active', async () => {
  const page = await open();
  await page.locator('a.md-nav-item').nth(1).click();
  assert.deepEqual(await state(page), { shown: ['b'], active: ['b'] });
});

test('a link to another document shows it', async () => {
  const page = await open();
  await page.locator('#a a', { hasText: 'to b' }).click();
  assert.deepEqual(await state(page), { shown: ['b'], active: ['b'] });
  await page.locator('#b a', { hasText: 'back to a' }).click();
  assert.deepEqual(await state(page), { shown: ['a'], active: ['a'] });
});

test('a link to a heading of another document shows it and scrolls the heading into view', async () => {
  const page = await open();
  await page.locator('#a a', { hasText: 'setup' }).click();
  assert.deepEqual(await state(page), { shown: ['sub-c'], active: ['sub-c'] });
  await assert.doesNotReject(page.waitForFunction(() => {
    const box = document.getElementById('sub-c--setup').getBoundingClientRect();
    return window.scrollY > 0 && box.top >= 0 && box.bottom <= innerHeight;
  }, null, { timeout: 2000 }));
});

test('a hash in the address picks the article directly', async () => {
  for (const [hash, shown] of [['b', 'b'], ['sub-c--setup', 'sub-c'], ['nothing-here', 'a']]) {
    const page = await open({ hash });
    assert.deepEqual(await state(page), { shown: [shown], active: [shown] }, `#${hash}`);
  }
});

test('on a narrow screen the navigation stays off-screen until the menu button opens it', async () => {
  const page = await open({ viewport: { width: 400, height: 800 } });
  const navRight = () => page.evaluate(() => document.querySelector('aside.md-nav').getBoundingClientRect().right);
  const navOpen = () => page.evaluate(() => document.body.classList.contains('md-nav-open'));
  assert.ok(await navRight() <= 0, 'navigation hidden at first');
  await page.click('#md-nav-toggle');
  assert.equal(await navOpen(), true);
  await page.waitForFunction(() => document.querySelector('aside.md-nav').getBoundingClientRect().left >= 0);
  await page.click('#md-nav-toggle');
  assert.equal(await navOpen(), false);
  await page.waitForFunction(() => document.querySelector('aside.md-nav').getBoundingClientRect().right <= 0);
});

// Ids written in a document's own HTML stay in that document's namespace, however the
// attribute is spelt, so they cannot take another document's anchor or the menu button's id.
test('ids written in a document do not clash with the page or another document', async () => {
  const spellings = {
    'double quotes': (id) => `<span id="${id}">x</span>`,
    'single quotes': (id) => `<span id='${id}'>x</span>`,
    'upper-case name': (id) => `<span ID="${id}">x</span>`,
    unquoted: (id) => `<span id=${id}>x</span>`,
    'spaced equals': (id) => `<span id = "${id}">x</span>`,
  };
  const faults = {};
  for (const [spelling, span] of Object.entries(spellings)) {
    const page = convert({
      'a.md': `# Alpha\n\n${span('b--setup')} ${span('md-nav-toggle')} ${span('b')}\n\n[setup](b.md#setup)\n`,
      'b.md': `# Beta\n\n${'Filler paragraph.\n\n'.repeat(80)}## Setup\n\nText.\n`,
    });
    const o = await openPage(page);
    opened.push(o);
    const duplicates = await o.page.evaluate(() => {
      const seen = new Map();
      for (const el of document.querySelectorAll('[id]')) seen.set(el.id, (seen.get(el.id) ?? 0) + 1);
      return [...seen].filter(([, n]) => n > 1).map(([id]) => id);
    });
    if (duplicates.length) faults[spelling] = `repeated ids ${duplicates.join(', ')}`;
    await o.page.locator('#a a', { hasText: 'setup' }).click();
    const reached = await o.page.waitForFunction(() => {
      const box = document.querySelector('#b h2').getBoundingClientRect();
      return window.scrollY > 0 && box.top >= 0 && box.bottom <= innerHeight;
    }, null, { timeout: 2000 }).then(() => true, () => false);
    if (!reached) faults[spelling] = `${faults[spelling] ?? ''}; the link to b.md#setup does not reach it`;
  }
  assert.deepEqual(faults, {});
});

test('on a wide screen the navigation shows and the menu button does not', async () => {
  const page = await open();
  assert.equal(await page.isVisible('aside.md-nav'), true);
  assert.equal(await page.isVisible('#md-nav-toggle'), false);
});
