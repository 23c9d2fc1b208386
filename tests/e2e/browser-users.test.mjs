// The administrator's whole road with an account, as a person clicks it in
// a real browser through Apache: the built-in administrator logs on and
// creates a user with a home folder and a permission on the users page;
// the user logs on, sees both folders and uploads into each; the
// administrator suspends the user, whose next click leads back to the
// entry page with its message, and deletes the account with its home
// folder. No visited page has a broken image or a script error; each
// configuration page is kept as a screenshot (config-user-*.png).
//
// Before the user, the administrator sets the user home folder on the
// folders page (the folder made by the page), creates a root (its folder
// made too) and a permission with Read, Download and Upload on it, all by
// clicking (config-home-folder.png, config-root.png, config-permission.png).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, readCfg } from './lib/quorvel.mjs';
import {
  openBrowser, watchedPage, brokenImages, keepScreenshot, clickNav, clickOk, logOn as logOnAt,
  fileManagerReady as fileManagerOf, folderViewOf, itemCodes, commandLink, SET_UP_TIMEOUT,
} from './lib/browser.mjs';

const USER = { id: 'bob', password: 'bob-pw-1' };

let qv;
let browser;
let admin;  // the administrator's page
let user;   // the user's page
let pub;
let homes;
const scriptErrors = [];
const visited = [];

before(async () => {
  qv = await startQuorvel();
  pub = path.join(qv.sharesDir, 'pub');
  homes = path.join(qv.sharesDir, 'homes');
  // The programs run as the web server's user, which makes both folders.
  if (process.getuid() === 0) fs.chmodSync(qv.sharesDir, 0o777);
  browser = await openBrowser();
  admin = await watchedPage(browser, scriptErrors);
  user = await watchedPage(browser, scriptErrors);
}, { timeout: SET_UP_TIMEOUT });

after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

const accountFile = (suspended) =>
  path.join(qv.installDir, 'cfg', 'user', 'user', ...(suspended ? ['susp'] : []), `${USER.id}.cfg`);
const permissionRows = () => readCfg(path.join(qv.installDir, 'cfg', 'perm', 'docs.cfg')).rows;

async function checkPage(p, what) {
  visited.push(what);
  assert.deepEqual(await brokenImages(p), [], `broken images on ${what}`);
  assert.deepEqual(scriptErrors, [], `script errors by ${what}`);
}

const logOn = (p, fcb, fill) => logOnAt(p, qv.base, fcb, fill);

// Clicks and waits for the page that the click posts.
async function clickAndLoad(p, selector) {
  const nav = p.waitForNavigation({ waitUntil: 'load' });
  await p.click(selector);
  await nav;
}

const nav = (id) => clickNav(admin, id);
const ok = () => clickOk(admin);

// The message line of a configuration page.
async function configMessage() {
  return admin.evaluate(() => document.querySelector('td[height="13PX"]')?.textContent.trim() ?? '');
}

// ---- the user's file manager

const folderView = () => folderViewOf(user);
const fileManagerReady = () => fileManagerOf(user);
const codes = () => itemCodes(user);
const command = (id) => commandLink(user, id);

async function run(id) {
  const navigation = user.waitForNavigation({ waitUntil: 'load' });
  await command(id).click();
  await navigation;
  await fileManagerReady();
}

async function openTopLevel(kindDigits) {
  const code = (await codes()).find((c) => c.startsWith(kindDigits));
  assert.ok(code, `no top-level folder ${kindDigits} in ${await codes()}`);
  await folderView().check(`input[name="ddrlst"][value=${JSON.stringify(code)}]`);
  await run(92);
}

async function upload(name, content) {
  await user.setInputFiles('input[name="file1"]', { name, mimeType: 'text/plain', buffer: Buffer.from(content) });
  const navigation = user.waitForNavigation({ waitUntil: 'load' });
  await user.locator('a[href*="document.frmUpload"]').click();
  await navigation;
  await fileManagerReady();
  assert.ok((await codes()).some((c) => c.endsWith(name)), `${name} not listed: ${await codes()}`);
}

// ---- the road

test('the built-in administrator logs on and sets the user home folder, a root and a permission', { timeout: 180000 }, async () => {
  await logOn(admin, 2, (f) => f.fill('input[name="pw"]', qv.adminPassword));
  await checkPage(admin, 'summary');

  await nav(26);
  await checkPage(admin, 'user home folder form');
  assert.ok(!fs.existsSync(homes));
  await admin.fill('input[name="cfpthnm"]', qv.winPath(homes));
  await admin.check('input[name="cfcrt"]');
  await ok();
  assert.equal(await configMessage(), 'The following data has been saved.');
  await keepScreenshot(admin, 'config-home-folder');
  await checkPage(admin, 'user home folder saved');
  assert.ok(fs.statSync(homes).isDirectory(), 'the home folder was made');
  assert.equal(readCfg(path.join(qv.installDir, 'cfg', 'general', 'quorvel.cfg')).properties[12], qv.winPath(homes));

  await nav(28);
  await checkPage(admin, 'new root form');
  await admin.fill('input[name="calisrt"]', 'pub');
  await admin.fill('input[name="cfpthnm"]', qv.winPath(pub));
  await admin.check('input[name="cfcrt"]');
  await ok();
  assert.equal(await configMessage(), 'The following data has been saved.');
  await keepScreenshot(admin, 'config-root');
  await checkPage(admin, 'new root saved');
  assert.ok(fs.statSync(pub).isDirectory(), 'the root folder was made');

  await nav(32);
  await checkPage(admin, 'new permission form');
  await admin.fill('input[name="calispms"]', 'docs');
  await admin.selectOption('select[name="calisrt"]', 'pub');
  await admin.check('input[name="crrd"]');
  await admin.check('input[name="crdwld"]');
  await admin.check('input[name="crupld"]');
  await ok();
  assert.equal(await configMessage(), 'The following data has been saved.');
  await keepScreenshot(admin, 'config-permission');
  await checkPage(admin, 'new permission saved');
  assert.deepEqual(readCfg(path.join(qv.installDir, 'cfg', 'perm', 'docs.cfg')).properties.slice(0, 9),
    ['docs', 'pub', '', '1', '1', '1', '', '', '']);
  assert.deepEqual(readCfg(path.join(qv.installDir, 'cfg', 'root', 'pub.cfg')).rows, ['docs']);
  assert.deepEqual(permissionRows(), []);
});

test('the administrator creates a user with a home folder and the permission', { timeout: 180000 }, async () => {
  await nav(40);
  await keepScreenshot(admin, 'config-user-new');
  await checkPage(admin, 'new user form');
  await admin.fill('input[name="cuid"]', USER.id);
  await admin.fill('input[name="cufn"]', 'Bob');
  await admin.fill('input[name="cupwnw"]', USER.password);
  await admin.fill('input[name="cupwcf"]', USER.password);
  await admin.check('input[name="cuct"][value="2"]');
  await admin.check('input[name="cuhf"]');
  await admin.selectOption('select[name="calispms0"]', 'docs');
  await ok();
  assert.equal(await configMessage(), 'The following data has been saved.');
  assert.equal(await admin.locator('input[value="OK"]').count(), 0);
  await keepScreenshot(admin, 'config-user-saved');
  await checkPage(admin, 'new user saved');
  assert.ok(fs.existsSync(accountFile(false)));
  assert.ok(fs.statSync(path.join(homes, USER.id)).isDirectory());
  assert.deepEqual(permissionRows(), [USER.id]);
});

test('the administrator logs off', { timeout: 60000 }, async () => {
  await clickAndLoad(admin, 'a[href="javascript:menu_logoff_click()"]');
  assert.match(admin.url(), /\/cgi-bin\/qv\/qv\.exe$/);
});

test('the user logs on, sees the home and the permission folder and uploads into both', { timeout: 180000 }, async () => {
  await logOn(user, 3, async (f) => {
    await f.fill('input[name="ui"]', USER.id);
    await f.fill('input[name="pw"]', USER.password);
  });
  await fileManagerReady();
  const top = await codes();
  assert.ok(top.some((c) => c.startsWith('00')), `no home folder in ${top}`);
  assert.ok(top.some((c) => c.startsWith('02') && c.includes('docs')), `no permission folder in ${top}`);
  await checkPage(user, 'file manager of the user');
  await openTopLevel('02');
  await upload('to-docs.txt', 'into the permission');
  assert.equal(fs.readFileSync(path.join(pub, 'to-docs.txt'), 'utf8'), 'into the permission');
  await run(89);
  await openTopLevel('00');
  await upload('to-home.txt', 'into the home folder');
  assert.equal(fs.readFileSync(path.join(homes, USER.id, 'to-home.txt'), 'utf8'), 'into the home folder');
  await checkPage(user, 'home folder after the upload');
});

test('the administrator suspends the user, whose next click leads to the entry page', { timeout: 180000 }, async () => {
  await logOn(admin, 2, (f) => f.fill('input[name="pw"]', qv.adminPassword));
  await nav(40);  // the users' group opens
  await nav(43);
  await keepScreenshot(admin, 'config-user-suspend-choose');
  await checkPage(admin, 'suspend choice');
  await admin.selectOption('select[name="sui"]', `2${USER.id}`);
  await ok();
  assert.equal(await admin.inputValue('input[name="cuid"]'), USER.id);
  await keepScreenshot(admin, 'config-user-suspend');
  await checkPage(admin, 'suspend form');
  await ok();
  assert.equal(await configMessage(), 'The following data has been saved.');
  assert.ok(fs.existsSync(accountFile(true)));
  assert.ok(!fs.existsSync(accountFile(false)));
  await checkPage(admin, 'suspended');

  const navigation = user.waitForNavigation({ waitUntil: 'load' });
  await command(89).click();
  await navigation;
  assert.match(user.url(), /\/cgi-bin\/qv\/qv\.exe\?refn=10018$/);
  assert.match(await user.locator('body').innerText(), /Please enter User ID and Password to login again\./);
  await checkPage(user, 'entry page after the suspension');
});

test('the administrator deletes the suspended user with its home folder', { timeout: 180000 }, async () => {
  await nav(42);
  await keepScreenshot(admin, 'config-user-delete-choose');
  await checkPage(admin, 'delete choice');
  await admin.selectOption('select[name="sui"]', `2${USER.id}`);
  await ok();  // a confirmation, accepted
  await admin.check('input[name="cfdlt"]');
  await keepScreenshot(admin, 'config-user-delete');
  await checkPage(admin, 'delete form');
  await ok();
  assert.equal(await configMessage(), 'The following data has been deleted.');
  await checkPage(admin, 'deleted');
  assert.ok(!fs.existsSync(accountFile(true)));
  assert.ok(!fs.existsSync(path.join(homes, USER.id)));
  assert.deepEqual(permissionRows(), []);
  assert.equal(fs.readFileSync(path.join(pub, 'to-docs.txt'), 'utf8'), 'into the permission');
});

test('no visited page had a broken image or a script error', (t) => {
  assert.ok(visited.length >= 18, `${visited.length} pages`);
  assert.deepEqual(scriptErrors, []);
  t.diagnostic(`pages checked: ${visited.length}`);
});
