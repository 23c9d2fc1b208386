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
import assert from 'node:assert/strict';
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

// Chromium on Linux names a download in the character set of its locale:
// in the C locale (no LANG, as `env -i`, a service or a bare account
// gives) a name outside ASCII cannot be written, and every such download
// is named "download", whatever the site sends. A person's desktop session
// has a UTF-8 locale; Chromium gets one here when the tests' environment
// has none.
export function browserEnv(env = process.env) {
  const locale = env.LC_ALL || env.LC_CTYPE || env.LANG || '';
  if (/utf-?8/i.test(locale)) return { ...env };
  const out = { ...env, LANG: 'C.UTF-8' };
  delete out.LC_ALL;
  delete out.LC_CTYPE;
  return out;
}

async function loadPlaywright() {
  try {
    return await import('playwright-core');
  } catch (e) {
    throw new Error(`playwright-core is not installed (run "npm ci" in tests/e2e, or tools/test.sh): ${e.message}`);
  }
}

// Limits set for a loaded machine: Chromium's start (each of its two
// tries), each wait of a page that names no limit of its own (an action, a
// navigation, a waitFor...), and the browser's close.
export const LAUNCH_TIMEOUT = 180000;
export const PAGE_TIMEOUT = 120000;
const CLOSE_TIMEOUT = 60000;
/** The limit of a before() hook that lays out a site and opens the browser. */
export const SET_UP_TIMEOUT = 2 * LAUNCH_TIMEOUT + 240000;

// The folders of the browsers this process started: removed when it exits
// (whatever ended it), as Chromium itself is killed then by playwright.
const folders = new Set();
process.on('exit', () => {
  for (const dir of folders) fs.rmSync(dir, { recursive: true, force: true });
});

// A fresh folder for one start: { dir, profile, downloads }, handed to the
// account given (uid, gid) when there is one.
function browserFolder(owner) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-chromium-'));
  folders.add(dir);
  fs.chmodSync(dir, 0o755);
  const profile = path.join(dir, 'profile');
  const downloads = path.join(dir, 'downloads');
  fs.mkdirSync(profile);
  fs.mkdirSync(downloads);
  if (owner) for (const d of [profile, downloads]) fs.chownSync(d, owner.uid, owner.gid);
  return { dir, profile, downloads };
}

function removeFolder(dir) {
  fs.rmSync(dir, { recursive: true, force: true });
  folders.delete(dir);
}

/**
 * Starts Chromium with a fresh profile. Returns the browser context with
 * close(), which also removes the profile. With { user } (we being root)
 * Chromium runs as that account, with only the PATH of Debian's default,
 * its HOME and a UTF-8 locale in its environment, as a person's browser
 * would; its profile and downloads are that account's.
 *
 * A start that fails (or is not done within LAUNCH_TIMEOUT) is tried once
 * more with a fresh profile: no page of the site has been asked for yet,
 * so what failed is Chromium's own start on this machine, and the second
 * try can hide no fault of the site's.
 */
export async function openBrowser({ user } = {}) {
  if (!fs.existsSync(CHROMIUM)) {
    throw new Error(`${CHROMIUM} is missing (Debian package "chromium", tools/debian-packages.txt)`);
  }
  const { chromium } = await loadPlaywright();
  let owner;
  let home;
  if (user) {
    const [, , uid, gid, , dir] = fs.readFileSync('/etc/passwd', 'utf8').split('\n')
      .map((l) => l.split(':')).find((f) => f[0] === user) ?? [];
    assert.ok(uid, `no account ${user}`);
    owner = { uid: Number(uid), gid: Number(gid) };
    home = dir;
  }
  for (let attempt = 1; ; attempt++) {
    const { dir, profile, downloads } = browserFolder(owner);
    let executablePath = CHROMIUM;
    if (user) {
      executablePath = path.join(dir, 'chromium');
      fs.writeFileSync(executablePath, `#!/bin/sh
PATH="$PATH:/usr/sbin:/sbin" exec runuser -u '${user}' -- env -i PATH=/usr/local/bin:/usr/bin:/bin 'HOME=${home}' LANG=C.UTF-8 '${CHROMIUM}' "$@"
`, { mode: 0o755 });
    }
    let context;
    try {
      context = await chromium.launchPersistentContext(profile, {
        executablePath,
        env: browserEnv(),
        headless: true,
        args: CHROMIUM_ARGS,
        acceptDownloads: true,
        downloadsPath: downloads,
        viewport: { width: 1100, height: 900 },
        timeout: LAUNCH_TIMEOUT,
      });
    } catch (e) {
      removeFolder(dir);
      if (attempt === 2) throw new Error(`Chromium did not start, twice; the second time: ${e.message}`);
      console.log(`Chromium did not start; trying once more: ${e.message.split('\n')[0]}`);
      continue;
    }
    context.setDefaultTimeout(PAGE_TIMEOUT);
    const close = context.close.bind(context);
    // Bounded: a browser that does not close in time is left to the kill
    // at this process's exit.
    context.close = async () => {
      let timer;
      try {
        await Promise.race([close(), new Promise((resolve, reject) => {
          timer = setTimeout(() => reject(new Error(`Chromium did not close within ${CLOSE_TIMEOUT} ms`)),
            CLOSE_TIMEOUT);
        })]);
      } finally {
        clearTimeout(timer);
        removeFolder(dir);
      }
    };
    return context;
  }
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

/**
 * A new page of the browser whose dialogs are accepted (dialogs above) and
 * whose script errors are added to errors as "<address>: <message>".
 */
export async function watchedPage(browser, errors) {
  const page = await browser.newPage();
  dialogs(page);
  page.on('pageerror', (e) => errors.push(`${page.url()}: ${e.message}`));
  return page;
}

/** The entry page's logon frame of the button fcb, once its button shows. */
export async function logonFrame(page, fcb) {
  const handle = await page.waitForSelector(`iframe[src^="qvlogon.exe?fcb=${fcb}&"]`);
  const frame = await handle.contentFrame();
  await frame.waitForSelector('input[name="null"]');
  return frame;
}

/**
 * Logs on at <base>/qv/: waits for the entry page's logon box of the button
 * fcb, lets fill(frame) type into it, clicks its button and waits until the
 * page has loaded an address that matches landing.
 */
export async function logOn(page, base, fcb, fill, landing = /\/cgi-bin\/qv\/(qvcfg|qvfile)\.exe$/) {
  await page.goto(`${base}/qv/`);
  await page.waitForURL(/\/cgi-bin\/qv\/qv\.exe/);
  const frame = await logonFrame(page, fcb);
  await fill(frame);
  const landed = page.waitForURL(landing, { waitUntil: 'load' });
  await frame.click('input[name="null"]');
  await landed;
}

/** Waits until the file manager page and its folder view are loaded. */
export async function fileManagerReady(page) {
  await page.waitForURL(/\/cgi-bin\/qv\/qvfile\.exe/);
  await page.waitForFunction(() => {
    const f = window.frames.frameFolderView;
    return !!(f && f.document.readyState === 'complete' && f.document.fmFolderR && typeof fdr_btn_click === 'function');
  });
}

/** The folder view frame of the file manager page. */
export const folderViewOf = (page) => page.frame({ name: 'frameFolderView' });

/** The codes of the items of the file manager page's folder view. */
export const itemCodes = (page) => folderViewOf(page).$$eval('input[name="ddrlst"]', (els) => els.map((e) => e.value));

/** A command link or arrow of the file manager page by its button id. */
export const commandLink = (page, id) => page.locator(`a[href$=" ${id})"], a[href$=",${id})"]`).first();

/** Logs an account ({ id, password }) on in the entry page's logon box for
 * users and waits for the file manager. */
export async function logOnAs(page, base, user) {
  await logOn(page, base, 3, async (f) => {
    await f.fill('input[name="ui"]', user.id);
    await f.fill('input[name="pw"]', user.password);
  });
  await fileManagerReady(page);
}

/** Opens the permission folder <alias> listed at the file manager's top
 * (ticked, then Open) and waits for the file manager. */
export async function openPermission(page, alias, { timeout = 30000 } = {}) {
  const top = (await itemCodes(page)).find((c) => c.startsWith('02') && c.includes(alias));
  assert.ok(top, `no permission folder ${alias} in ${await itemCodes(page)}`);
  await folderViewOf(page).check(`input[name="ddrlst"][value=${JSON.stringify(top)}]`);
  const nav = page.waitForNavigation({ waitUntil: 'load', timeout });
  await commandLink(page, 92).click();
  await nav;
  await fileManagerReady(page);
}
