// Pictures of the page shell for a person to look at (not a test):
//   node tests/browser/shell-screenshots.mjs [OUTDIR]      (default /tmp/pw-shell-shots)
// Wide (1280 × 800) and narrow (400 px) in both colour schemes, the About dialog open, and with
// --manifest also the two pictures the web app manifest names (web/screenshots/).
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { browser, closeBrowser, ROOT } from './support/browser.mjs';
import { serve } from './support/server.mjs';

const args = process.argv.slice(2);
const manifest = args.includes('--manifest');
const out = args.find((a) => !a.startsWith('--')) ?? '/tmp/pw-shell-shots';
mkdirSync(out, { recursive: true });

const WEB = join(ROOT, 'web');
const extra = {};
if (!existsSync(join(WEB, 'catalog.json'))) extra['/catalog.json'] = { body: readFileSync(join(ROOT, 'app/catalog.json')) };
const server = await serve(WEB, extra);

async function shoot(name, { width, height, colorScheme, about = false, dir = out }) {
  const context = await (await browser()).newContext({ viewport: { width, height }, colorScheme, serviceWorkers: 'block' });
  const page = await context.newPage();
  await page.goto(`${server.url}/`);
  await page.locator('#converter[data-sanity]').waitFor({ state: 'attached' });
  if (about) {
    await page.locator('#app-about-open').click();
    await page.locator('#app-about[open]').waitFor();
  }
  const file = join(dir, `${name}.png`);
  await page.screenshot({ path: file });
  await context.close();
  console.log(file);
}

try {
  for (const colorScheme of ['light', 'dark']) {
    await shoot(`wide-${colorScheme}`, { width: 1280, height: 800, colorScheme });
    await shoot(`narrow-${colorScheme}`, { width: 400, height: 800, colorScheme });
    await shoot(`about-${colorScheme}`, { width: 1280, height: 800, colorScheme, about: true });
    await shoot(`about-narrow-${colorScheme}`, { width: 400, height: 800, colorScheme, about: true });
  }
  if (manifest) {
    const dir = join(WEB, 'screenshots');
    mkdirSync(dir, { recursive: true });
    await shoot('wide', { width: 1280, height: 800, colorScheme: 'light', dir });
    await shoot('narrow', { width: 540, height: 960, colorScheme: 'light', dir });
  }
} finally {
  await server.close();
  await closeBrowser();
}
