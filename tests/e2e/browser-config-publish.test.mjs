// Publishing through the configuration pages in a real browser: the
// built-in administrator logs on at /qv/, creates a root (its folder made by
// the page), a permission with Download and Read on a sub-folder and
// anonymous folder 1 on that sub-folder; an anonymous visitor then sees the
// folder, downloads from it, and cannot upload into it, not even with the
// upload form posted by hand.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, readCfg } from './lib/quorvel.mjs';
import {
  openBrowser, watchedPage, brokenImages, keepScreenshot, clickNav as navTo, clickOk, logOn as logOnAt,
  fileManagerReady as fileManagerOf, folderViewOf, itemCodes, commandLink, SET_UP_TIMEOUT,
} from './lib/browser.mjs';

const HELLO = Buffer.from('published for anonymous visitors\r\n');

let qv;
let browser;
let page;
const scriptErrors = [];

before(async () => {
  qv = await startQuorvel();
  // The programs run as the web server's user, which makes the folders.
  if (process.getuid() === 0) fs.chmodSync(qv.sharesDir, 0o777);
  qv.updateMain({ 3: '1' });
  browser = await openBrowser();
  page = await watchedPage(browser, scriptErrors);
}, { timeout: SET_UP_TIMEOUT });

after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

const logOn = (fcb, fill, landing) => logOnAt(page, qv.base, fcb, fill, landing);
const clickNav = (id) => navTo(page, id);

// Clicks OK and gives the message row of the page that follows.
async function ok() {
  await clickOk(page);
  assert.deepEqual(await brokenImages(page), []);
  assert.deepEqual(scriptErrors, []);
  return page.locator('td[height="13PX"]').first().innerText();
}

// The file manager and its folder view.
const fileManagerReady = () => fileManagerOf(page);
const folderView = () => folderViewOf(page);
const codes = () => itemCodes(page);
const command = (id) => commandLink(page, id);

test('the built-in administrator publishes a root, a permission and anonymous folder 1', { timeout: 240000 }, async () => {
  await logOn(2, (f) => f.fill('input[name="pw"]', qv.adminPassword), /\/cgi-bin\/qv\/qvcfg\.exe$/);
  const pub = path.join(qv.sharesDir, 'pub');

  await clickNav(28);
  await page.fill('input[name="calisrt"]', 'pub');
  await page.fill('input[name="cfpthnm"]', qv.winPath(pub));
  await page.check('input[name="cfcrt"]');
  assert.match(await ok(), /The following data has been saved\./);
  assert.ok(fs.statSync(pub).isDirectory(), 'the root folder was made');

  await clickNav(32);
  await page.fill('input[name="calispms"]', 'docs');
  await page.selectOption('select[name="calisrt"]', 'pub');
  await page.fill('input[name="cfpthnm"]', 'docs');
  await page.check('input[name="cfcrt"]');
  await page.check('input[name="crdwld"]');
  await page.check('input[name="crrd"]');
  assert.equal(await page.locator('input[name="crexc"], input[name="crmv"]').count(), 0, 'never offered');
  assert.match(await ok(), /The following data has been saved\./);

  await clickNav(46);
  await page.selectOption('select[name="calisrt"]', 'pub');
  await page.fill('input[name="cfpthnm"]', 'docs');
  await page.check('input[name="crdwld"]');
  await page.check('input[name="crrd"]');
  assert.equal(await page.locator('input[name="crwrt"]').count(), 0, 'Write is never offered here');
  assert.match(await ok(), /The following data has been saved\./);
  await keepScreenshot(page, 'config-anonymous');

  const root = readCfg(path.join(qv.installDir, 'cfg', 'root', 'pub.cfg'));
  assert.deepEqual(root.rows, ['Anonymous_Folder1', 'docs']);
  const perm = readCfg(path.join(qv.installDir, 'cfg', 'perm', 'docs.cfg'));
  assert.deepEqual(perm.properties.slice(0, 9), ['docs', 'pub', 'docs', '1', '', '1', '', '', '']);
  const anon = readCfg(path.join(qv.installDir, 'cfg', 'user', 'anony', 'qvan.cfg'));
  assert.deepEqual(anon.properties.slice(2, 10), ['pub', 'docs', '1', '0', '1', '0', '0', '0']);
  fs.writeFileSync(path.join(pub, 'docs', 'hello.txt'), HELLO);
  // Readable by the web server's user, whatever the mask the test runs under.
  fs.chmodSync(path.join(pub, 'docs', 'hello.txt'), 0o644);
});

test('an anonymous visitor downloads from the folder and cannot upload into it', { timeout: 240000 }, async () => {
  await logOn(6, async () => {}, /\/cgi-bin\/qv\/qvfile\.exe/);
  await fileManagerReady();
  const top = (await codes()).find((c) => c.startsWith('03') && c.includes('Folder1'));
  assert.ok(top, `anonymous folder 1 among ${await codes()}`);
  await folderView().check(`input[name="ddrlst"][value=${JSON.stringify(top)}]`);
  let nav = page.waitForNavigation({ waitUntil: 'load' });
  await command(92).click();
  await nav;
  await fileManagerReady();
  const file = (await codes()).find((c) => c.endsWith('hello.txt'));
  assert.ok(file, `hello.txt in ${await codes()}`);

  await folderView().check(`input[name="ddrlst"][value=${JSON.stringify(file)}]`);
  const [download] = await Promise.all([page.waitForEvent('download'), command(86).click()]);
  assert.equal(download.suggestedFilename(), 'hello.txt');
  assert.deepEqual(fs.readFileSync(await download.path()), HELLO);

  // No Upload right: the arrow is not a link, and the form posted by hand
  // stores nothing.
  assert.equal(await page.locator('a[href*="document.frmUpload"]').count(), 0);
  await page.setInputFiles('input[name="file1"]', { name: 'sneaked.txt', mimeType: 'text/plain', buffer: Buffer.from('x') });
  nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.evaluate(() => document.frmUpload.submit());
  await nav;
  const docs = path.join(qv.sharesDir, 'pub', 'docs');
  assert.deepEqual(fs.readdirSync(docs), ['hello.txt']);
  assert.deepEqual(scriptErrors, []);
});
