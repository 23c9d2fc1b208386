// The clipboard viewer opens for every clipboard the file manager keeps, in
// Chromium through Apache: 5,000 files ticked and copied (a clipboard of
// some 155,000 characters, longer than any address a program can be started
// with: the system takes no environment string over 128 KiB), and the
// largest clipboard the file manager keeps (a Copy whose form fills the
// 1024 KB the file manager reads). The viewer shows every item.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import {
  openBrowser, watchedPage, fileManagerReady, folderViewOf, commandLink, logOnAs, openPermission, SET_UP_TIMEOUT,
} from './lib/browser.mjs';

const USER = { id: 'ann', password: 'ann-pw-1' };
const COUNT = 5000;
const nameOf = (i) => `quarterly-report-${String(i).padStart(4, '0')}.txt`;

let qv;
let browser;
let page;
const scriptErrors = [];

before(async () => {
  qv = await startQuorvel();
  const pub = path.join(qv.sharesDir, 'pub');
  fs.mkdirSync(pub, { recursive: true });
  for (let i = 0; i < COUNT; i++) fs.writeFileSync(path.join(pub, nameOf(i)), 'x');
  if (process.getuid() === 0) fs.chmodSync(qv.sharesDir, 0o777);
  fs.chmodSync(pub, 0o777);
  qv.addRoot('pub', pub, { uses: ['docs'] });
  qv.addPermission('docs', {
    root: 'pub', download: '1', upload: '1', read: '1', write: '1', execute: '1', move: '1', users: [USER.id],
  });
  qv.addAccount({ type: 'user', id: USER.id, password: USER.password, permissions: ['docs'] });
  browser = await openBrowser();
  page = await watchedPage(browser, scriptErrors);
}, { timeout: SET_UP_TIMEOUT });

after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

async function run(id) {
  const nav = page.waitForNavigation({ waitUntil: 'load', timeout: 120000 });
  await commandLink(page, id).click();
  await nav;
  await fileManagerReady(page);
}

// Opens the viewer with View clipboard; resolves to what it shows: the
// counts and the names of its item rows (the source folder last).
async function viewClipboard() {
  const [viewer] = await Promise.all([browser.waitForEvent('page'), commandLink(page, 97).click()]);
  await viewer.waitForURL(/qvclpbd\.exe$/, { waitUntil: 'load', timeout: 120000 });
  const shown = await viewer.evaluate(() => {
    const cells = [...document.querySelectorAll('td')];
    const countAfter = (label) => {
      const at = cells.findIndex((c) => c.textContent.endsWith(`${label}:`));
      return at < 0 ? null : cells[at + 1].textContent;
    };
    return {
      folders: countAfter('Total of folders'),
      files: countAfter('Total of files'),
      rows: cells.filter((c) => c.colSpan === 2 && /12PX/.test(c.getAttribute('style') ?? ''))
        .map((c) => c.textContent),
    };
  });
  await viewer.close();
  return shown;
}

test('the viewer shows a clipboard of 5,000 copied files', { timeout: 600000 }, async () => {
  await logOnAs(page, qv.base, USER);
  await openPermission(page, 'docs', { timeout: 120000 });
  // Every file ticked, then Copy.
  const ticked = await folderViewOf(page).$$eval('input[name="ddrlst"]', (boxes) => {
    for (const b of boxes) b.checked = b.value.startsWith('07');
    return boxes.filter((b) => b.checked).length;
  });
  assert.equal(ticked, COUNT);
  await run(93);
  const clipboard = await page.evaluate(() => document.fmFolderR.fcitm.value);
  assert.equal(clipboard.split('|').length, COUNT);
  assert.ok(encodeURIComponent(clipboard).length > 128 * 1024, `${clipboard.length} characters`);

  const shown = await viewClipboard();
  assert.equal(shown.folders, '0');
  assert.equal(shown.files, String(COUNT));
  const names = Array.from({ length: COUNT }, (_, i) => nameOf(i));
  assert.deepEqual(shown.rows.slice(0, -1).sort(), names);
  assert.equal(shown.rows.at(-1), '/pub', 'the folder they were copied from');
  assert.deepEqual(scriptErrors, []);
});

test('the viewer shows the largest clipboard the file manager keeps', { timeout: 600000 }, async () => {
  // Copy as the file list's script posts it, with as many items as the
  // file manager's 1024 KB of form data take: the page's form whole, with
  // names of 100 characters until one more would not fit.
  const made = await page.evaluate(() => {
    const form = document.fmFolderR;
    form.fcitm.value = '';
    const limit = 1024 * 1024;
    const items = [];
    const pad = 'x'.repeat(80);
    let size = new URLSearchParams(new FormData(form)).toString().length + 4;
    for (let i = 0; ; i++) {
      const item = `077big-${String(i).padStart(6, '0')}-${pad}.txt`;
      const more = encodeURIComponent(item).length + (items.length ? 3 : 0);
      if (size + more > limit) break;
      items.push(item);
      size += more;
    }
    form.fcb.value = '93';
    form.ddrlst.value = items.join('|');
    return { count: items.length, size: new URLSearchParams(new FormData(form)).toString().length };
  });
  assert.ok(made.size <= 1024 * 1024 && made.size > 1024 * 1024 - 200, `${made.size} bytes`);
  const nav = page.waitForNavigation({ waitUntil: 'load', timeout: 120000 });
  await page.evaluate(() => document.fmFolderR.submit());
  await nav;
  await fileManagerReady(page);
  const kept = await page.evaluate(() => document.fmFolderR.fcitm.value.split('|').length);
  assert.equal(kept, made.count, 'the file manager keeps the whole clipboard');

  const shown = await viewClipboard();
  assert.equal(shown.files, String(made.count));
  assert.equal(shown.rows.length, made.count + 1);
  assert.equal(shown.rows[0], `big-000000-${'x'.repeat(80)}.txt`);
  assert.equal(shown.rows.at(-2), `big-${String(made.count - 1).padStart(6, '0')}-${'x'.repeat(80)}.txt`);
  assert.deepEqual(scriptErrors, []);
});
