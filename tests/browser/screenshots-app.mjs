// Pictures of the converter page for a person to look at (not a test):
//   node tests/browser/screenshots-app.mjs [OUTDIR] [--only=TEXT] [--manifest]   (default /tmp/pw-app-shots)
// Wide (1280 × 800) and narrow (400 px, also full page and scrolled down the side panel), light
// and dark, English and French, in every state: empty, the paste form, Help, About, three
// files built, the error alert. --only keeps the runs whose name holds TEXT (e.g. narrow-dark).
// --manifest takes instead the two pictures the web app manifest names (web/screenshots/).
// The page is hardened, so it is driven through locators only.
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const args = process.argv.slice(2);
const only = (args.find((a) => a.startsWith('--only=')) ?? '').slice('--only='.length);
const manifest = args.includes('--manifest');
const out = args.find((a) => !a.startsWith('--')) ?? '/tmp/pw-app-shots';
mkdirSync(out, { recursive: true });

const SAMPLE_FILES = [
  ['quarterly-operations-review-and-planning-notes-for-the-whole-team.md', `---
title: Quarterly review
---

# Quarterly review

The team met on Monday. This page gathers what was said and what comes next.

> [!NOTE]
> The figures below are estimates until the books close.

## Results

| Area | Target | Reached | Trend |
|:-----|-------:|--------:|:-----:|
| Sales | 120 | 131 | up |
| Support tickets | 300 | 276 | down |
| New customers | 40 | 38 | flat |

## Next steps

1. Hire two support engineers.
2. Publish the [diagrams](diagrams.md) for the board.
3. Review the [reference](reference.md#limits) before the audit.

- [x] Budget approved
- [ ] Office move planned
`],
  ['diagrams.md', `# Diagrams

## How a request flows

\`\`\`mermaid
flowchart LR
  A[Request] --> B{Valid?}
  B -->|yes| C[Handle]
  B -->|no| D[Reject]
  C --> E[Reply]
\`\`\`

## Where the time goes

\`\`\`mermaid
pie title Time spent
"Meetings" : 30
"Building" : 50
"Reviews" : 20
\`\`\`
`],
  ['reference.md', `# Reference

## Limits

| Setting | Default | Maximum |
|---|---|---|
| Files | none | none |
| Size | none | none |

## Commands

\`\`\`sh
pagewright convert guide.md notes.md -o page.html
\`\`\`

Some ~~old~~ new text with \`inline code\` and a footnote.[^1]

[^1]: Footnotes come at the end.
`],
];

const WEB = join(ROOT, 'web');
const extra = {};
if (!existsSync(join(WEB, 'catalog.json'))) extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };

const SIZES = { wide: { width: 1280, height: 800 }, narrow: { width: 400, height: 800 } };
const LOCALES = { en: ['en-US', 'Built.'], fr: ['fr-FR', 'Construite.'] };

async function openPage(server, viewport, colorScheme, locale) {
  const context = await (await browser()).newContext({ viewport, colorScheme, locale });
  context.setDefaultTimeout(20000);
  await context.route('**/sw.js', (r) => r.fulfill({ status: 404, body: '' }));
  const page = await context.newPage();
  await page.goto(`${server.url}/index.html`);
  await page.locator('#converter[data-sanity] section.pgw').waitFor();
  return { context, page };
}

async function build(page, builtText) {
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.locator('[data-action="open"]').click()]);
  await chooser.setFiles(SAMPLE_FILES.map(([name, text]) => ({ name, mimeType: 'text/markdown', buffer: Buffer.from(text) })));
  await page.locator('.pgw-state', { hasText: builtText }).waitFor();
}

// The manifest's pictures: the app at work on a wide screen, and a phone about to add files.
async function manifestShots(server) {
  const dir = join(ROOT, 'web/screenshots');
  const wide = await openPage(server, { width: 1280, height: 800 }, 'light', 'en-US');
  await build(wide.page, 'Built.');
  await wide.page.locator('.pgw-preview aside.md-nav a[data-doc="diagrams"]').click();
  await wide.page.locator('.pgw-preview article#diagrams svg').first().waitFor();
  await wide.page.screenshot({ path: join(dir, 'wide.png') });
  await wide.context.close();
  const narrow = await openPage(server, { width: 540, height: 960 }, 'light', 'en-US');
  await narrow.page.screenshot({ path: join(dir, 'narrow.png') });
  await narrow.context.close();
  console.log(join(dir, 'wide.png'), join(dir, 'narrow.png'));
}

async function run(server, size, colorScheme, lang) {
  const prefix = `${size}-${colorScheme}-${lang}`;
  const [locale, builtText] = LOCALES[lang];
  const { context, page } = await openPage(server, SIZES[size], colorScheme, locale);

  const shoot = async (state, more = {}) => {
    const file = join(out, `${prefix}-${state}.png`);
    await page.screenshot({ path: file, ...more });
    console.log(file);
  };
  const narrow = size === 'narrow';

  await shoot('empty');

  await page.locator('[data-action="paste"]').click();
  await page.locator('.pgw-paste textarea').fill('# Pasted\n\nSome text.\n');
  await shoot('paste');
  await page.locator('[data-action="pasteCancel"]').click();

  await page.locator('[data-action="open"]').focus();
  await page.keyboard.press('F1');
  await page.locator('#app-help[open] #app-help-body h2').first().waitFor();
  await shoot('help');
  await page.keyboard.press('Escape');
  await page.locator('#app-help[open]').waitFor({ state: 'detached' });

  await page.locator('#app-about-open').click();
  await page.locator('#app-about[open]').waitFor();
  await shoot('about');
  await page.locator('#app-about-close').click();

  await build(page, builtText);
  await shoot('built');
  if (narrow) {
    await shoot('built-full', { fullPage: true });
    await page.locator('[data-option="lang"]').scrollIntoViewIfNeeded();
    await shoot('built-options');
    await page.locator('[data-option="toc"]').scrollIntoViewIfNeeded();
    await shoot('built-side-end');
    await page.locator('.pgw-preview').scrollIntoViewIfNeeded();
    await shoot('built-preview');
  }
  await page.locator('.pgw-preview aside.md-nav a[data-doc="diagrams"]').click();
  await page.locator('.pgw-preview article#diagrams').scrollIntoViewIfNeeded();
  await shoot('built-diagrams');
  await page.locator('.pgw-notes summary').click();

  await page.locator('[data-option="lang"]').fill('english');
  await page.locator('[data-option="lang"]').press('Tab');
  await page.locator('.pgw-alert').waitFor();
  await page.locator('.pgw-alert').scrollIntoViewIfNeeded();
  await shoot('error');
  if (narrow) await shoot('error-full', { fullPage: true });
  await context.close();
}

const server = await serve(WEB, extra);
try {
  if (manifest) {
    await manifestShots(server);
  } else {
    for (const size of Object.keys(SIZES)) {
      for (const colorScheme of ['light', 'dark']) {
        for (const lang of Object.keys(LOCALES)) {
          if (!`${size}-${colorScheme}-${lang}`.includes(only)) continue;
          await run(server, size, colorScheme, lang);
        }
      }
    }
  }
} finally {
  await server.close();
  await closeBrowser();
}
