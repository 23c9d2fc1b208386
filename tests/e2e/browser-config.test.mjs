// The web configuration program in a real browser: the built-in
// administrator logs on at /qv/, lands on the configuration summary and
// clicks through every navigation item it is offered; an administrator and
// a user reach it through SETTINGS of the file manager, each seeing the
// navigation of its account type; FILES leads back to the file manager. No
// visited page has a broken image or a script error.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import { openBrowser, watchedPage, brokenImages, keepScreenshot, logOn as logOnAt, clickNav as navTo, SET_UP_TIMEOUT } from './lib/browser.mjs';

const ADMIN = { id: 'boss', password: 'boss-pw1' };
const USER = { id: 'ann', password: 'ann-pw1' };

let qv;
let browser;
let page;
const scriptErrors = [];
const visited = [];

before(async () => {
  qv = await startQuorvel();
  const pub = path.join(qv.sharesDir, 'pub');
  fs.mkdirSync(pub, { recursive: true });
  qv.addRoot('pub', pub, { uses: ['docs'] });
  qv.addPermission('docs', { root: 'pub', users: [USER.id] });
  qv.addAccount({ type: 'user', id: USER.id, password: USER.password, permissions: ['docs'] });
  qv.addAccount({ type: 'admin', id: ADMIN.id, password: ADMIN.password });
  qv.updateMain({ 1: '1', 2: '1' });
  browser = await openBrowser();
  page = await watchedPage(browser, scriptErrors);
}, { timeout: SET_UP_TIMEOUT });

after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

const logOn = (fcb, fill) => logOnAt(page, qv.base, fcb, fill);

// The page as shown: caption, the navigation rows (ids of the links, and
// the selected row's text) and whether the OK button is there.
async function shown() {
  return page.evaluate(() => {
    const links = [...document.querySelectorAll('a[href^="javascript:nav_item_click(document.nfConfig"]')];
    return {
      title: document.title,
      caption: document.querySelector('td.td-form-caption')?.textContent.trim() ?? '',
      nav: links.map((a) => Number(/, (\d+)\)$/.exec(a.getAttribute('href'))[1])),
      selected: [...document.querySelectorAll('td.td-nav-selected1, td.td-nav-selected2')].map((td) => td.textContent.trim()),
      disabled: [...document.querySelectorAll('td.td-nav-disabled1')].map((td) => td.textContent.trim()),
      ok: document.querySelectorAll('input[value="OK"]').length,
    };
  });
}

async function checkPage(what) {
  visited.push(what);
  assert.deepEqual(await brokenImages(page), [], `broken images on ${what}`);
  assert.deepEqual(scriptErrors, [], `script errors by ${what}`);
}

async function clickNav(id) {
  await navTo(page, id);
  assert.match(page.url(), /\/cgi-bin\/qv\/qvcfg\.exe$/);
}

test('the built-in administrator logs on at /qv/ and lands on the configuration summary', { timeout: 180000 }, async () => {
  await logOn(2, (f) => f.fill('input[name="pw"]', qv.adminPassword));
  const s = await shown();
  assert.equal(s.title, 'Quorvel - Config');
  assert.equal(s.caption, 'Configuaration Summary');
  assert.deepEqual(s.nav, [20, 23, 26, 28, 32, 40, 46, 52]);
  assert.deepEqual(s.selected, ['Summary']);
  assert.equal(s.ok, 0, 'the summary has no OK button');
  const rows = await page.evaluate(() => [...document.querySelectorAll('td[width="240PX"]')].map((td) => td.textContent.trim()));
  const summary = {};
  for (let i = 0; i + 1 < rows.length; i += 2) summary[rows[i]] = rows[i + 1];
  assert.equal(summary.Administrator, '1');
  assert.equal(summary.User, '1');
  assert.equal(summary.Root, '1');
  assert.equal(summary.Permission, '1');
  assert.equal(summary['Default Language'], 'English');
  await keepScreenshot(page, 'config-summary');
  await checkPage('summary');
});

test('the built-in administrator clicks through every navigation item', { timeout: 300000 }, async () => {
  // [id, caption, sub-item links then shown, selected rows]
  const steps = [
    [23, 'Logon Types', [20, 23, 26, 28, 32, 40, 46, 52], ['Logon Types']],
    [26, 'Folder -- User Home', [20, 23, 26, 28, 32, 40, 46, 52], ['Folders', 'User Home Folder']],
    [28, 'Root -- New', [20, 23, 26, 28, 29, 30, 32, 40, 46, 52], ['Roots', 'New']],
    [29, 'Root -- Modify', [20, 23, 26, 28, 29, 30, 32, 40, 46, 52], ['Roots', 'Modify']],
    [30, 'Root -- Delete', [20, 23, 26, 28, 29, 30, 32, 40, 46, 52], ['Roots', 'Delete']],
    [32, 'Permission -- New', [20, 23, 26, 28, 32, 33, 34, 40, 46, 52], ['Permissions', 'New']],
    [33, 'Permission -- Modify', [20, 23, 26, 28, 32, 33, 34, 40, 46, 52], ['Permissions', 'Modify']],
    [34, 'Permission -- Delete', [20, 23, 26, 28, 32, 33, 34, 40, 46, 52], ['Permissions', 'Delete']],
    [40, 'User -- New', [20, 23, 26, 28, 32, 40, 41, 43, 44, 42, 46, 52], ['Users', 'New']],
    [41, 'User -- Modify', [20, 23, 26, 28, 32, 40, 41, 43, 44, 42, 46, 52], ['Users', 'Modify']],
    [43, 'User -- Suspend', [20, 23, 26, 28, 32, 40, 41, 43, 44, 42, 46, 52], ['Users', 'Suspend']],
    [44, 'User -- Reactivate', [20, 23, 26, 28, 32, 40, 41, 43, 44, 42, 46, 52], ['Users', 'Reactivate']],
    [42, 'User -- Delete', [20, 23, 26, 28, 32, 40, 41, 43, 44, 42, 46, 52], ['Users', 'Delete']],
    [46, 'Anonymous -- Folder 1', [20, 23, 26, 28, 32, 40, 46, 47, 48, 52], ['Anonymous', 'Folder 1']],
    [47, 'Anonymous -- Folder 2', [20, 23, 26, 28, 32, 40, 46, 47, 48, 52], ['Anonymous', 'Folder 2']],
    [48, 'Anonymous -- Folder 3', [20, 23, 26, 28, 32, 40, 46, 47, 48, 52], ['Anonymous', 'Folder 3']],
    [52, 'My Profile Summary -- Default Administrator', [20, 23, 26, 28, 32, 40, 46, 52, 53], ['My Preference']],
    [53, 'My Password -- Default Administrator', [20, 23, 26, 28, 32, 40, 46, 52, 53], ['My Password']],
    [20, 'Configuaration Summary', [20, 23, 26, 28, 32, 40, 46, 52], ['Summary']],
  ];
  for (const [id, caption, nav, selected] of steps) {
    await clickNav(id);
    const s = await shown();
    assert.equal(s.caption.replace(/\s+/g, ' '), caption, `caption of ${id}`);
    assert.deepEqual(s.nav, nav, `navigation on ${id}`);
    assert.deepEqual(s.selected, selected, `selected rows on ${id}`);
    await checkPage(`page ${id}`);
  }
  const profile = await page.evaluate(() => document.body.textContent);
  assert.match(profile, /Configuaration Summary/);
});

test('FILES on a configuration page leads to the file manager', { timeout: 180000 }, async () => {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.click('a[href*="menu_item_click(document.mfFile)"]');
  await nav;
  assert.match(page.url(), /\/cgi-bin\/qv\/qvfile\.exe$/);
  await checkPage('file manager after FILES');
});

test('an administrator reaches the configuration through SETTINGS of the file manager', { timeout: 180000 }, async () => {
  await logOn(3, async (f) => {
    await f.fill('input[name="ui"]', ADMIN.id);
    await f.fill('input[name="pw"]', ADMIN.password);
  });
  assert.match(page.url(), /qvfile\.exe$/);
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.click('a[href*="menu_item_click(document.mfSetting)"]');
  await nav;
  let s = await shown();
  assert.equal(s.caption, 'Configuaration Summary');
  assert.deepEqual(s.nav, [20, 23, 32, 40, 46, 52], 'no folders and no roots for an administrator');
  await checkPage('administrator summary');
  for (const id of [23, 32, 33, 34, 40, 41, 43, 44, 42, 46, 47, 48, 52, 53]) {
    await clickNav(id);
    s = await shown();
    assert.ok(!s.nav.includes(26) && !s.nav.includes(28), `navigation on ${id}: ${s.nav}`);
    await checkPage(`administrator page ${id}`);
  }
  assert.equal(s.caption.replace(/\s+/g, ' '), `My Password -- ${ADMIN.id}`);
});

test('a user reaches its profile through SETTINGS and sees only its own preference', { timeout: 180000 }, async () => {
  await logOn(3, async (f) => {
    await f.fill('input[name="ui"]', USER.id);
    await f.fill('input[name="pw"]', USER.password);
  });
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.click('a[href*="menu_item_click(document.mfSetting)"]');
  await nav;
  const s = await shown();
  assert.equal(s.caption.replace(/\s+/g, ' '), `My Profile Summary -- ${USER.id}`);
  assert.deepEqual(s.nav, [52, 53]);
  const text = await page.evaluate(() => document.body.textContent.replace(/\s+/g, ' '));
  assert.match(text, /User ID : ann/);
  assert.match(text, /Permission : docs/);
  await keepScreenshot(page, 'config-profile');
  await checkPage('user profile');
  await clickNav(53);
  await checkPage('user password page');
});

test('no visited page had a broken image or a script error', (t) => {
  assert.ok(visited.length > 30, `${visited.length} pages`);
  assert.deepEqual(scriptErrors, []);
  t.diagnostic(`pages checked: ${visited.length}`);
});
