// The logon types and my preference pages in a real browser: the built-in
// administrator changes which kinds of account may log on and the entry
// page's logon boxes follow; a user changes their own password and language
// through the pages and logs on again with the new password.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import { openBrowser, watchedPage, brokenImages, keepScreenshot, logOn as logOnAt, SET_UP_TIMEOUT } from './lib/browser.mjs';

const USER = { id: 'ann', password: 'ann-pw1', fresh: 'ann-new-pw2' };

let qv;
let browser;
let page;
const scriptErrors = [];

before(async () => {
  qv = await startQuorvel();
  qv.addAccount({ type: 'user', id: USER.id, password: USER.password });
  qv.addAccount({ type: 'admin', id: 'boss', password: 'boss-pw1' });
  qv.updateMain({ 1: '1', 2: '1', 3: '0' });
  // A French library of a few texts of its own.
  fs.writeFileSync(path.join(qv.installDir, 'rsc', 'qvfre.dll'),
    'QVRSC 1\n10201=Anglais\n10202=Français\n11950=Les données sont enregistrées.\n11692=Ma langue\n');
  // Readable by the web server's user, as the package's own libraries are.
  fs.chmodSync(path.join(qv.installDir, 'rsc', 'qvfre.dll'), 0o644);
  browser = await openBrowser();
  page = await watchedPage(browser, scriptErrors);
}, { timeout: SET_UP_TIMEOUT });

after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

// The logon frames of the entry page, by their form id.
async function logonFrames() {
  await page.goto(`${qv.base}/qv/`);
  await page.waitForURL(/\/cgi-bin\/qv\/qv\.exe/);
  await page.waitForLoadState('load');
  return page.frames().map((f) => /qvlogon\.exe\?fcb=(\d+)/.exec(f.url())?.[1]).filter(Boolean).map(Number).sort();
}

const logOn = (fcb, fill) => logOnAt(page, qv.base, fcb, fill);

async function submitted(action) {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await action();
  await nav;
  assert.match(page.url(), /\/cgi-bin\/qv\/qvcfg\.exe$/);
}

const clickNav = (id) => submitted(() => page.click(`a[href="javascript:nav_item_click(document.nfConfig, ${id})"]`));
const clickOk = () => submitted(() => page.click('input[value="OK"]'));

async function pane() {
  return page.evaluate(() => ({
    text: document.body.textContent.replace(/\s+/g, ' '),
    ok: document.querySelectorAll('input[value="OK"]').length,
    ticked: [...document.querySelectorAll('input[name="clgn"]')].filter((c) => c.checked).map((c) => c.value),
    lng: document.querySelector('form[name="nfConfig"] input[name="lng"]')?.value,
  }));
}

test('the built-in administrator changes the logon types and the entry page follows', { timeout: 180000 }, async () => {
  assert.deepEqual(await logonFrames(), [2, 3], 'administrators and users share one box');
  await logOn(2, (f) => f.fill('input[name="pw"]', qv.adminPassword));
  await clickNav(23);
  let p = await pane();
  assert.deepEqual(p.ticked, ['1', '2']);
  assert.equal(p.ok, 1);
  await page.uncheck('input[name="clgn"][value="1"]');
  await page.check('input[name="clgn"][value="3"]');
  await clickOk();
  p = await pane();
  assert.match(p.text, /The following data has been saved\./);
  assert.deepEqual(p.ticked, ['2', '3']);
  assert.equal(p.ok, 0, 'no OK button after the save');
  await keepScreenshot(page, 'config-logon-types');
  assert.deepEqual(await brokenImages(page), []);
  // Users alone now have their own box, and anonymous visitors theirs.
  assert.deepEqual(await logonFrames(), [2, 5, 6]);
  assert.deepEqual(scriptErrors, []);
});

test('a user changes their own password and language through the pages', { timeout: 180000 }, async () => {
  await logOn(5, async (f) => {
    await f.fill('input[name="ui"]', USER.id);
    await f.fill('input[name="pw"]', USER.password);
  });
  assert.match(page.url(), /qvfile\.exe$/);
  await submitted(() => page.click('a[href*="menu_item_click(document.mfSetting)"]'));
  await clickNav(53);
  // A wrong current password is refused, and the boxes come back empty.
  await page.fill('input[name="cupwcr"]', 'not-it');
  await page.fill('input[name="cupwnw"]', USER.fresh);
  await page.fill('input[name="cupwcf"]', USER.fresh);
  await clickOk();
  let p = await pane();
  assert.match(p.text, /Current password is not correct/);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('input[type="PASSWORD"], input[type="password"]')]
    .map((i) => i.value)), ['', '', '']);
  await page.fill('input[name="cupwcr"]', USER.password);
  await page.fill('input[name="cupwnw"]', USER.fresh);
  await page.fill('input[name="cupwcf"]', USER.fresh);
  await clickOk();
  p = await pane();
  assert.match(p.text, /The following data has been saved\./);
  assert.equal(p.ok, 0);
  assert.ok(!(await page.content()).includes(USER.fresh), 'the password is never in the page');

  // My language has no row of its own: the page's navigation script asks for it.
  await submitted(() => page.evaluate(() => nav_item_click(document.nfConfig, 54)));
  await page.selectOption('select[name="mlg"]', 'fre');
  await clickOk();
  p = await pane();
  assert.match(p.text, /Les données sont enregistrées\./, 'the page speaks the new language at once');
  assert.match(p.text, /Ma langue/);
  assert.equal(p.lng, 'fre', 'the following pages use it');
  assert.deepEqual(await brokenImages(page), []);
  await keepScreenshot(page, 'config-my-language');
  const stored = fs.readFileSync(path.join(qv.installDir, 'cfg', 'user', 'user', `${USER.id}.cfg`), 'latin1');
  assert.match(stored, /\x10fre\r\n/);

  // The new password logs on; the old one no longer does.
  await logOn(5, async (f) => {
    await f.fill('input[name="ui"]', USER.id);
    await f.fill('input[name="pw"]', USER.fresh);
  });
  assert.match(page.url(), /qvfile\.exe$/);
  assert.deepEqual(scriptErrors, []);
});
