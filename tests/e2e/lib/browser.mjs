// Browser test helper: the system's Chromium (Debian's package,
// /usr/bin/chromium) driven by playwright-core from npm, headless, with a
// fresh profile for every run.
//
//   import { openBrowser } from './lib/browser.mjs';
//   const browser = await openBrowser();        // in before()
//   const page = await browser.newPage();
//   await browser.close();                      // in after()
//
// playwright-core comes from tests/e2e/package.json (`npm ci` there, which
// tools/test.sh runs); no browser is ever downloaded.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
export const artifactsDir = path.resolve(here, '..', 'artifacts');
export const CHROMIUM = process.env.QV_CHROMIUM || '/usr/bin/chromium';

const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is not installed (run "npm ci" in tests/e2e, or tools/test.sh): ${e.message}`);
  }
}

/**
 * Starts Chromium with a fresh profile. Returns the browser context with
 * close(), which also removes the profile.
 */
export async function openBrowser() {
  if (!fs.existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing (Debian package "chromium", tools/debian-packages.txt)`);
  }
  const { chromium } = await loadPlaywright();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    acceptDownloads: true,
    viewport: { width: 1100, height: 900 },
  });
  const close = context.close.bind(context);
  context.close = async () => {
    try {
      await close();
    } finally {
      fs.rmSync(profile, { recursive: true, force: true });
    }
  };
  return context;
}

/**
 * The images of a page and all its frames that failed to load: a list of
 * their addresses (empty when every image shows).
 */
export async function brokenImages(page) {
  const broken = [];
  for (const frame of page.frames()) {
    let found = [];
    try {
      found = await frame.evaluate(async () => {
        const imgs = Array.from(document.images);
        await Promise.all(imgs.map((img) => (img.complete ? null
          : new Promise((r) => { img.addEventListener('load', r); img.addEventListener('error', r); }))));
        return imgs.filter((img) => img.naturalWidth === 0).map((img) => img.src);
      });
    } catch {
      continue; // a frame that went away meanwhile
    }
    broken.push(...found);
  }
  return broken;
}

/**
 * Records the page's dialogs (alert, confirm, prompt) and answers them from
 * a queue: push({ accept: true|false, text }) before the action; with an
 * empty queue a dialog is accepted (a prompt with its default).
 */
export function dialogs(page) {
  const seen = [];
  const answers = [];
  page.on('dialog', async (d) => {
    seen.push({ type: d.type(), message: d.message() });
    const a = answers.shift() ?? { accept: true };
    if (a.accept) await d.accept(a.text);
    else await d.dismiss();
  });
  return {
    seen,
    answer(a) { answers.push(a); },
    take() { return seen.splice(0, seen.length); },
  };
}

/**
 * The page time stamp of now, as the programs make it: the milliseconds of
 * the boot clock as a signed 32-bit number.
 */
export function freshPts() {
  const ms = Math.floor(Number(fs.readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000);
  return String(ms | 0);
}

/** Saves a screenshot of the page under tests/e2e/artifacts/<name>.png. */
export async function keepScreenshot(page, name) {
  fs.mkdirSync(artifactsDir, { recursive: true });
  const file = path.join(artifactsDir, `${name}.png`);
  await page.screenshot({ path: file, fullPage: true });
  return file;
}

/** Clicks a configuration page's navigation item and waits for its page. */
export async function clickNav(page, id) {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.click(`a[href="javascript:nav_item_click(document.nfConfig, ${id})"]`);
  await nav;
}

/** Clicks a configuration page's OK button and waits for the page it posts. */
export async function clickOk(page) {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.click('input[value="OK"]');
  await nav;
}
