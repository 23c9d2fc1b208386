// The entry page and the logon frames in a real browser (the system's
// chromium, driven by playwright-core): a logon in a frame hands the new
// session to the entry page's script, which posts it on to the file
// manager or the configuration program; the about pop-up opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { startQuorvel } from './lib/quorvel.mjs';
import { openBrowser, logonFrame, PAGE_TIMEOUT, SET_UP_TIMEOUT } from './lib/browser.mjs';

let qv;
let browser;

before(async () => {
  qv = await startQuorvel();
  qv.addAccount({ type: 'user', id: "o'neil&co", password: 'pass "word"' });
  browser = await openBrowser();
}, { timeout: SET_UP_TIMEOUT });
after(async () => {
  await browser?.close();
  await qv?.stop();
}, { timeout: 120000 });

// Opens the entry page and catches the hand-off post to program (its
// fields), answering it with a small page of our own.
async function entryPage(program) {
  const page = await browser.newPage();
  let handedOver;
  let timer;
  const posted = new Promise((resolve, reject) => {
    handedOver = resolve;
    timer = setTimeout(() => reject(new Error(`no post to ${program} within ${PAGE_TIMEOUT} ms`)), PAGE_TIMEOUT);
  }).finally(() => clearTimeout(timer));
  await page.route(`**/cgi-bin/qv/${program}`, async (route) => {
    const request = route.request();
    handedOver({ method: request.method(), fields: Object.fromEntries(new URLSearchParams(request.postData() ?? '')) });
    await route.fulfill({ status: 200, contentType: 'text/html', body: '<html><body>handed over</body></html>' });
  });
  await page.goto(qv.url('qv.exe'));
  return { page, posted };
}

// Closes a page once it shows the stand-in answer of the hand-off: closing
// it while that navigation is still under way can leave the close waiting.
async function closeAfterHandOff(page, program) {
  await page.waitForURL(`**/cgi-bin/qv/${program}`, { waitUntil: 'load' });
  await page.close();
}

function assertSession(fields, { ui, ut, fcb }) {
  assert.equal(fields.ui, ui);
  assert.equal(fields.ut, ut);
  assert.equal(fields.fcb, fcb);
  assert.equal(fields.lng, 'eng');
  assert.equal(fields.uuc, '0');
  assert.match(fields.pts, /^-?\d+$/);
  for (const name of ['dfdrttp', 'dfdrtpa', 'dfdrpr', 'dfdrcn', 'fcfdtpt', 'fcfdals', 'fcfdprn', 'fcfdcrt', 'fcitm']) {
    assert.equal(fields[name], '', name);
  }
}

test('the built-in administrator logs on in its frame and is posted to the configuration program', { timeout: 180000 }, async () => {
  const { page, posted } = await entryPage('qvcfg.exe');
  const frame = await logonFrame(page, '2');
  await frame.fill('input[name="pw"]', qv.adminPassword);
  await frame.click('input[name="null"]');
  const { method, fields } = await posted;
  assert.equal(method, 'POST');
  assertSession(fields, { ui: '1', ut: '0', fcb: '14' });
  assert.match(fields.lf, /^[a-y]+z[a-y]{12}$/);
  await closeAfterHandOff(page, 'qvcfg.exe');
});

test('a user whose id holds quotes and an ampersand arrives at the file manager with that id', { timeout: 180000 }, async () => {
  const { page, posted } = await entryPage('qvfile.exe');
  const frame = await logonFrame(page, '3');
  await frame.fill('input[name="ui"]', "o'neil&co");
  await frame.fill('input[name="pw"]', 'pass "word"');
  await frame.click('input[name="null"]');
  const { fields } = await posted;
  assertSession(fields, { ui: "o'neil&co", ut: '2', fcb: '13' });
  assert.match(fields.lf, /^[a-y]+z[a-y]{12}$/);
  await closeAfterHandOff(page, 'qvfile.exe');
});

test('a wrong password keeps the frame with its message and the typed id', { timeout: 180000 }, async () => {
  const page = await browser.newPage();
  await page.goto(qv.url('qv.exe'));
  const frame = await logonFrame(page, '3');
  await frame.fill('input[name="ui"]', '<i>al</i>');
  await frame.fill('input[name="pw"]', 'sixteen-letters!');
  await frame.click('input[name="null"]');
  await frame.waitForSelector('text=User ID is incorrect.');
  assert.equal(await frame.inputValue('input[name="ui"]'), '<i>al</i>');
  assert.equal(await frame.inputValue('input[name="pw"]'), '');
  assert.equal(await frame.getAttribute('input[name="pw"]', 'maxlength'), '16');
  await page.close();
});

test('ABOUT opens the about page in its pop-up', { timeout: 180000 }, async () => {
  const page = await browser.newPage();
  await page.goto(qv.url('qv.exe'));
  const [popup] = await Promise.all([page.waitForEvent('popup'), page.click('a.link-menu:has-text("ABOUT")')]);
  await popup.waitForLoadState();
  assert.match(popup.url(), /\/cgi-bin\/qv\/qvabout\.exe\?uuc=0&lng=eng$/);
  assert.equal(await popup.title(), 'Quorvel - About');
  assert.match(await popup.textContent('body'), /Version\s*:\s*1\.3\.0/);
  await page.close();
});
