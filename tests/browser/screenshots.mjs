// Pictures of built pages for a person to look at (not a test):
//   node tests/browser/screenshots.mjs [OUTDIR]       (default /tmp/pw-shots)
// A single-document and a multi-document page from examples/, in every theme ("auto" under
// both colour schemes), wide and narrow; for the multi page also its last document (wide)
// and the menu opened (narrow).
import { existsSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { BIN, ROOT, closeBrowser, convert, openPage } from './support/browser.mjs';

const out = process.argv[2] ?? '/tmp/pw-shots';
mkdirSync(out, { recursive: true });
if (!existsSync(BIN)) {
  console.error(`no pagewright at ${BIN}: build it or set PAGEWRIGHT_BIN`);
  process.exit(1);
}

// Used when the repository has no examples folder.
const FIXTURE = {
  'index.md': '# Notes\n\nA page made of [two documents](more.md). Some *emphasis*, `code` and a table:\n\n'
    + '| a | b |\n|---|--:|\n| one | 1 |\n| two | 2 |\n\n## Section\n\n> [!NOTE]\n> A note.\n\n## Another\n\nText.\n',
  'more.md': '# More\n\n```sh\necho hello\n```\n\n- [x] done\n- [ ] to do\n',
};

const examples = join(ROOT, 'examples');
const sources = existsSync(examples)
  ? { single: [[], { inputs: [join(examples, 'guide/getting-started.md')] }], multi: [[], { inputs: [examples] }] }
  : { single: [{ 'index.md': FIXTURE['index.md'] }, {}], multi: [FIXTURE, {}] };

const looks = [
  ['light', 'light'], ['dark', 'dark'], ['auto', 'light'], ['auto', 'dark'],
];
const widths = [1280, 400];
let count = 0;
try {
  for (const [layout, [files, options]] of Object.entries(sources)) {
    for (const [theme, colorScheme] of looks) {
      const page = convert(files, ['--theme', theme], options);
      for (const width of widths) {
        const o = await openPage(page, { viewport: { width, height: 900 }, colorScheme });
        const name = `${layout}-${theme}${theme === 'auto' ? `-${colorScheme}` : ''}-${width}`;
        await o.page.screenshot({ path: join(out, `${name}.png`), fullPage: true });
        count++;
        if (layout === 'multi' && width >= 920) {
          await o.page.locator('a.md-nav-item').last().click();
          await o.page.screenshot({ path: join(out, `${name}-last.png`), fullPage: true });
          count++;
        }
        if (layout === 'multi' && width < 920) {
          await o.page.click('#md-nav-toggle');
          await o.page.waitForTimeout(400);  // the slide-in transition
          await o.page.screenshot({ path: join(out, `${name}-menu.png`) });
          count++;
        }
        await o.close();
      }
    }
  }
} finally {
  await closeBrowser();
}
console.log(`${count} screenshots in ${out}`);
