// The main road through the site in Chromium, as a person clicks it: the
// entry page, the logon frame, the file manager with its folder view, every
// file command, the clipboard viewer, LOGOFF; then anonymous access and an
// administrator. Each step is a test of its own, named after what the person
// does; a step whose road was broken by an earlier step is skipped and says
// why. No image on any visited page may
// be broken. The last view of the file manager is kept as
// tests/e2e/artifacts/file-manager.png.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import {
  openBrowser, logonFrame, brokenImages, dialogs, keepScreenshot, fileManagerReady as fileManagerOf, folderViewOf, itemCodes,
  commandLink,
} from './lib/browser.mjs';

const USER = { id: 'ann', password: 'ann-pw1' };
const ADMIN = { id: 'boss', password: 'boss-pw1' };
const HELLO = Buffer.from('Hello from the server\r\n\u0000\u00ff binary tail', 'latin1');
const UPLOAD = Buffer.from('uploaded through the form\n');
// Names a download header must carry whole: a comma, a semicolon, and
// characters outside ASCII.
const ODD_NAMES = ['Smith, John.bin', 'x;y.txt', 'Übersicht – März.txt'];

let qv;
let browser;
let page;
let talk;
let pub;            // the published folder (native)
const visited = new Set();
const brokenRoads = {}; // road -> the step that broke it

before(async () => {
  qv = await startQuorvel();
  pub = path.join(qv.sharesDir, 'pub');
  fs.mkdirSync(path.join(pub, 'sub'), { recursive: true });
  fs.writeFileSync(path.join(pub, 'hello.txt'), HELLO);
  fs.writeFileSync(path.join(pub, 'café.txt'), 'accented name\n');
  for (const name of ODD_NAMES) fs.writeFileSync(path.join(pub, name), `the file ${name}\n`);
  fs.writeFileSync(path.join(pub, 'sub', 'inner.txt'), 'inside\n');
  if (process.getuid() === 0) fs.chmodSync(qv.sharesDir, 0o777);
  for (const d of [pub, path.join(pub, 'sub')]) fs.chmodSync(d, 0o777);
  // The files readable by the web server's user, whatever the mask the test runs under.
  for (const f of ['hello.txt', 'café.txt', ...ODD_NAMES, 'sub/inner.txt']) fs.chmodSync(path.join(pub, f), 0o644);
  qv.addRoot('pub', pub, { uses: ['docs'] });
  qv.addPermission('docs', {
    root: 'pub', path: '', download: '1', upload: '1', read: '1', write: '1', execute: '1', move: '1', users: [USER.id],
  });
  qv.addAccount({ type: 'user', id: USER.id, password: USER.password, permissions: ['docs'] });
  qv.addAccount({ type: 'admin', id: ADMIN.id, password: ADMIN.password });
  // Anonymous folder 1: the sub-folder "sub" of the root, readable and
  // downloadable.
  const anonymous = Array(26).fill('');
  anonymous[0] = '0';
  anonymous[1] = '3';
  anonymous[2] = 'pub';
  anonymous[3] = 'sub';
  anonymous[4] = '1';
  anonymous[6] = '1';
  qv.writeCfg('cfg\\user\\anony', 'qvan', 1005, anonymous);
  qv.updateMain({ 1: '1', 2: '1', 3: '1' });

  browser = await openBrowser();
  page = await browser.newPage();
  talk = dialogs(page);
});

after(async () => {
  await browser?.close();
  await qv?.stop();
});

/**
 * One step of a road. It is skipped when an earlier step of the same road
 * failed; its failure breaks the road for the steps after it.
 */
function step(road, name, fn) {
  test(`${road}: ${name}`, async (t) => {
    if (brokenRoads[road]) {
      t.skip(`the road stopped at the step "${brokenRoads[road]}"`);
      return;
    }
    try {
      await fn();
      await noBrokenImages(page);
    } catch (e) {
      brokenRoads[road] = name;
      e.message = `step "${road}: ${name}" failed: ${e.message}\n  at page ${page.url()}`;
      throw e;
    }
  });
}

async function noBrokenImages(p) {
  visited.add(p.url());
  const broken = await brokenImages(p);
  assert.deepEqual(broken, [], `broken images on ${p.url()}`);
}

const frameOf = (p, part) => p.frames().find((f) => f.url().includes(part));
const folderView = () => folderViewOf(page);
const fileManagerReady = () => fileManagerOf(page);

// The message line of the file manager page.
async function message() {
  return page.locator('td[colspan="5"]').last().innerText().catch(() => '');
}

const codes = () => itemCodes(page);

async function tick(code) {
  await folderView().check(`input[name="ddrlst"][value=${JSON.stringify(code)}]`);
}

const command = (id) => commandLink(page, id);

// Clicks a command that posts the page and waits for the new page.
async function run(id) {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await command(id).click();
  await nav;
  await fileManagerReady();
}

async function logOn(fcb, fill) {
  await page.goto(qv.url('qv.exe'));
  const frame = await logonFrame(page, fcb);
  await fill(frame);
  await frame.click('input[name="null"]');
  await fileManagerReady();
}

// --- A user's road ---------------------------------------------------------

step('user', 'open /qv/ and reach the entry page with its logon boxes', async () => {
  await page.goto(`${qv.base}/qv/`);
  await page.waitForURL(/\/cgi-bin\/qv\/qv\.exe/);
  await page.waitForLoadState('load');
  assert.ok(frameOf(page, 'qvlogon.exe?fcb=3'), 'the administrator / user logon box');
  assert.ok(frameOf(page, 'qvlogon.exe?fcb=6'), 'the anonymous logon box');
});

step('user', 'log on as a user in the logon frame and land in the file manager', async () => {
  await logOn(3, async (f) => {
    await f.fill('input[name="ui"]', USER.id);
    await f.fill('input[name="pw"]', USER.password);
  });
  assert.match(await page.title(), /^Quorvel/);
  assert.ok((await codes()).some((c) => c.startsWith('02') && c.includes('docs')), `top-level list: ${await codes()}`);
  await keepScreenshot(page, 'file-manager');
});

step('user', 'open the permission folder', async () => {
  const top = (await codes()).find((c) => c.startsWith('02') && c.includes('docs'));
  await tick(top);
  await run(92);
  const list = await codes();
  for (const code of ['077hello.txt', '077café.txt', '057sub']) assert.ok(list.includes(code), `${code} in ${list}`);
});

step('user', 'tick a file and Download it', async () => {
  await tick('077hello.txt');
  const [download] = await Promise.all([page.waitForEvent('download'), command(86).click()]);
  assert.equal(download.suggestedFilename(), 'hello.txt');
  assert.deepEqual(fs.readFileSync(await download.path()), HELLO);
});

step('user', 'Download files whose names hold a comma, a semicolon and accents', async () => {
  const list = await codes();
  for (const name of ODD_NAMES) {
    const code = list.find((c) => c.slice(3) === name);
    assert.ok(code, `${name} in ${list}`);
    for (const box of await folderView().$$('input[name="ddrlst"]:checked')) await box.uncheck();
    await tick(code);
    const [download] = await Promise.all([page.waitForEvent('download'), command(86).click()]);
    assert.equal(download.suggestedFilename(), name);
    assert.equal(fs.readFileSync(await download.path(), 'utf8'), `the file ${name}\n`);
  }
});

step('user', 'Upload a file with the upload form', async () => {
  await page.setInputFiles('input[name="file1"]', { name: 'uploaded.txt', mimeType: 'text/plain', buffer: UPLOAD });
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.locator('a[href*="document.frmUpload"]').click();
  await nav;
  await fileManagerReady();
  assert.ok((await codes()).includes('077uploaded.txt'), `${await codes()} ${await message()}`);
  assert.deepEqual(fs.readFileSync(path.join(pub, 'uploaded.txt')), UPLOAD);
});

step('user', 'make a New folder', async () => {
  await run(90);
  assert.ok((await codes()).includes('057New Folder'), `${await codes()} ${await message()}`);
  assert.ok(fs.statSync(path.join(pub, 'New Folder')).isDirectory());
});

step('user', 'Copy a file and Paste it twice: free names appear', async () => {
  await tick('077hello.txt');
  await run(93);
  await run(94);
  assert.ok((await codes()).includes('077Copy of hello.txt'), `${await codes()} ${await message()}`);
  await run(94);
  assert.ok((await codes()).includes('077Copy (2) of hello.txt'), `${await codes()} ${await message()}`);
  assert.deepEqual(fs.readFileSync(path.join(pub, 'Copy of hello.txt')), HELLO);
});

step('user', 'View clipboard opens its window with the copied items', async () => {
  await tick('077café.txt');
  await tick('057sub');
  await run(93);
  const [viewer] = await Promise.all([browser.waitForEvent('page'), command(97).click()]);
  await viewer.waitForURL(/qvclpbd\.exe$/);
  await viewer.waitForLoadState('load');
  const text = await viewer.locator('body').innerText();
  assert.match(text, /café\.txt/, 'an accented name arrives whole');
  assert.match(text, /\bsub\b/);
  assert.match(text, /\/pub\b/, 'the source folder');
  await noBrokenImages(viewer);
  await viewer.close();
});

step('user', 'Rename a file through the prompt', async () => {
  await tick('077Copy of hello.txt');
  talk.answer({ accept: true, text: 'renamed.txt' });
  await run(95);
  const seen = talk.take();
  assert.equal(seen[0]?.type, 'prompt');
  assert.match(seen[0].message, /Copy of hello\.txt/);
  assert.ok((await codes()).includes('077renamed.txt'), `${await codes()} ${await message()}`);
  assert.ok(!fs.existsSync(path.join(pub, 'Copy of hello.txt')));
});

step('user', 'Delete through the confirmation', async () => {
  await tick('077renamed.txt');
  await tick('077Copy (2) of hello.txt');
  await tick('057New Folder');
  talk.answer({ accept: true });
  await run(96);
  assert.equal(talk.take()[0]?.type, 'confirm');
  const list = await codes();
  for (const gone of ['077renamed.txt', '077Copy (2) of hello.txt', '057New Folder']) {
    assert.ok(!list.includes(gone), `${gone} still listed`);
  }
  assert.ok(!fs.existsSync(path.join(pub, 'renamed.txt')));
  assert.ok(!fs.existsSync(path.join(pub, 'New Folder')));
});

step('user', 'open a sub-folder', async () => {
  await tick('057sub');
  await run(92);
  assert.ok((await codes()).includes('077inner.txt'), `${await codes()} ${await message()}`);
});

step('user', 'go Up to the parent folder', async () => {
  await run(88);
  assert.ok((await codes()).includes('077hello.txt'), `${await codes()} ${await message()}`);
});

step('user', 'go to the Top: the list of top-level folders', async () => {
  await tick('057sub');
  await run(92);
  await run(89);
  assert.ok((await codes()).some((c) => c.startsWith('02') && c.includes('docs')), `${await codes()}`);
  await keepScreenshot(page, 'file-manager');
});

step('user', 'LOGOFF leads back to the entry page', async () => {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.locator('a[href="javascript:menu_logoff_click()"]').click();
  await nav;
  assert.match(page.url(), /\/cgi-bin\/qv\/qv\.exe$/);
});

// --- Anonymous access ------------------------------------------------------

step('anonymous', 'log on as anonymous and see the anonymous folder', async () => {
  await logOn(6, async () => {});
  const list = await codes();
  assert.ok(list.includes('034Folder1|sub'), `${list}`);
  assert.equal(await page.locator('a[href*="menu_item_click(document.mfSetting)"]').count(), 0,
    'SETTINGS is not offered to anonymous visitors');
  await tick('034Folder1|sub');
  await run(92);
  assert.ok((await codes()).includes('074inner.txt'), `${await codes()} ${await message()}`);
});

// --- An administrator ------------------------------------------------------

step('administrator', 'log on as an administrator and see the root', async () => {
  await logOn(3, async (f) => {
    await f.fill('input[name="ui"]', ADMIN.id);
    await f.fill('input[name="pw"]', ADMIN.password);
  });
  const list = await codes();
  assert.ok(list.includes('017pub'), `${list}`);
  await tick('017pub');
  await run(92);
  assert.ok((await codes()).includes('077hello.txt'), `${await codes()} ${await message()}`);
  await keepScreenshot(page, 'file-manager');
});

test('no visited page has a broken image', (t) => {
  assert.ok(visited.size, 'the roads visited pages');
  // Each step checked its own page; this names what was covered.
  t.diagnostic(`pages checked: ${[...visited].map((u) => new URL(u).pathname).join(', ')}`);
});
