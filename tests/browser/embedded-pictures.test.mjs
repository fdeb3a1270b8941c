// Pictures put into the page with --embed-images show from the one file, and an SVG holding a
// script is shown as a picture that runs nothing.
import { after, test } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, convert, openPage } from './support/browser.mjs';

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==',
  'base64');
const SVG = '<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20" onload="alert(1)">'
  + '<script>alert(2); top.__pwned.push("svg")</script>'
  + '<rect width="40" height="20" fill="teal"/></svg>';

after(closeBrowser);

test('embedded pictures load without a request and the SVG runs nothing', async () => {
  const file = convert(
    [['doc.md', '# Pictures\n\n![dot](pics/dot.png) ![drawing](pics/drawing.svg)\n'],
      ['pics/dot.png', PNG], ['pics/drawing.svg', SVG]],
    ['--embed-images'], { inputs: ['doc.md'] });
  const o = await openPage(file);
  try {
    const pictures = await o.page.evaluate(async () => {
      await Promise.all([...document.images].map((img) => img.decode().catch(() => {})));
      return [...document.images].map((img) => ({
        alt: img.alt, scheme: img.src.slice(0, img.src.indexOf(',')), width: img.naturalWidth,
      }));
    });
    assert.deepEqual(pictures, [
      { alt: 'dot', scheme: 'data:image/png;base64', width: 1 },
      { alt: 'drawing', scheme: 'data:image/svg+xml;base64', width: 40 },
    ]);
    assert.deepEqual(o.requests, []);
    assert.deepEqual(o.dialogs, []);
    assert.deepEqual(await o.pwned(), []);
  } finally {
    await o.close();
  }
});
