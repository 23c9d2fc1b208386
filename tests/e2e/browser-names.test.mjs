// Names in any script, in Chromium through Apache. Under the ANSI code page
// 65001 every page declares UTF-8, so what a person types or uploads is
// stored, listed and downloaded under that very name: files with accents,
// dashes and Japanese, a renamed folder, and an account whose id is not
// ASCII, created on the users page and logged on with. Under the default
// code page the pages keep their language's set, and a character outside it
// arrives (and is stored) as the text "&#NNNN;". Under 28591 the pages
// declare ISO-8859-1, which browsers send as Windows-1252: its characters
// of 0x80 to 0x9F (an en dash, the euro sign, curly quotes) are stored,
// listed and downloaded as typed.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import {
  openBrowser, watchedPage, dialogs, clickNav, clickOk, logOn, fileManagerReady, folderViewOf, itemCodes,
  commandLink, logOnAs, openPermission, SET_UP_TIMEOUT,
} from './lib/browser.mjs';

const NAMES = ['Résumé – café.txt', '日本語.txt'];
const contentOf = (name) => Buffer.concat([Buffer.from(`${name}\r\n`), Buffer.from([0, 0xe9, 0xff, 0x96])]);
const USER = { id: 'zoë-山田', password: 'zoe-pw-1' };

let browser;
const scriptErrors = [];

before(async () => {
  browser = await openBrowser();
}, { timeout: SET_UP_TIMEOUT });
after(async () => {
  await browser?.close();
}, { timeout: 120000 });

// A site with the root "pub" (shares/pub) and the permission "docs" on it
// with every right, for the user given.
async function site(env, user) {
  const qv = await startQuorvel({ env });
  const pub = path.join(qv.sharesDir, 'pub');
  fs.mkdirSync(pub, { recursive: true });
  if (process.getuid() === 0) fs.chmodSync(qv.sharesDir, 0o777);
  fs.chmodSync(pub, 0o777);
  qv.addRoot('pub', pub, { uses: ['docs'] });
  qv.addPermission('docs', {
    root: 'pub', download: '1', upload: '1', read: '1', write: '1', execute: '1', move: '1',
    users: user ? [user.id] : [],
  });
  if (user) qv.addAccount({ type: 'user', id: user.id, password: user.password, permissions: ['docs'] });
  return { qv, pub };
}

// Clicks a command of the file manager and waits for its page.
async function run(page, id) {
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await commandLink(page, id).click();
  await nav;
  await fileManagerReady(page);
}

// Copies the ticked items and opens the clipboard viewer: the character set
// the browser reads it in, and the text it shows.
async function viewCopied(page) {
  await run(page, 93);
  const [viewer] = await Promise.all([browser.waitForEvent('page'), commandLink(page, 97).click()]);
  await viewer.waitForURL(/qvclpbd\.exe$/);
  await viewer.waitForLoadState('load');
  const seen = {
    charset: await viewer.evaluate(() => document.characterSet),
    text: await viewer.locator('body').innerText(),
  };
  await viewer.close();
  return seen;
}

async function tick(page, code) {
  await folderViewOf(page).check(`input[name="ddrlst"][value=${JSON.stringify(code)}]`);
}

async function untickAll(page) {
  for (const box of await folderViewOf(page).$$('input[name="ddrlst"]:checked')) await box.uncheck();
}

async function openDocs(page) {
  await openPermission(page, 'docs');
}

// Uploads files through the upload form (file1, file2, ...).
async function upload(page, names) {
  for (const [i, name] of names.entries()) {
    await page.setInputFiles(`input[name="file${i + 1}"]`, { name, mimeType: 'text/plain', buffer: contentOf(name) });
  }
  const nav = page.waitForNavigation({ waitUntil: 'load' });
  await page.locator('a[href*="document.frmUpload"]').click();
  await nav;
  await fileManagerReady(page);
}

// The values of a configuration file in the UTF-8 code page, by the number
// before each line's caption ("10" the first property, "20" the first row).
function utf8Values(file) {
  const out = {};
  for (const line of fs.readFileSync(file, 'utf8').split('\r\n')) {
    const a = line.indexOf('\x0F');
    const b = line.indexOf('\x10');
    if (a > 0 && b > a) out[line.slice(0, a)] = line.slice(b + 1);
  }
  return out;
}

// The character set each page of the road declared, by program.
function charsets(page) {
  const seen = {};
  page.on('response', (res) => {
    const m = /\/cgi-bin\/qv\/([a-z]+\.exe)/.exec(res.url());
    const type = res.headers()['content-type'] ?? '';
    if (m && res.status() === 200 && type.startsWith('text/html')) (seen[m[1]] ??= new Set()).add(type);
  });
  return seen;
}

test('under the code page 65001 names in any script are stored, listed and downloaded as typed', {
  timeout: 240000,
}, async () => {
  const { qv, pub } = await site({ QUORVEL_ANSI_CODEPAGE: '65001' });
  try {
    // The built-in administrator creates the account on the users page.
    const admin = await watchedPage(browser, scriptErrors);
    const adminTypes = charsets(admin);
    await logOn(admin, qv.base, 2, (f) => f.fill('input[name="pw"]', qv.adminPassword));
    await clickNav(admin, 40);
    await admin.fill('input[name="cuid"]', USER.id);
    await admin.fill('input[name="cufn"]', 'Zoë');
    await admin.fill('input[name="cupwnw"]', USER.password);
    await admin.fill('input[name="cupwcf"]', USER.password);
    await admin.check('input[name="cuct"][value="2"]');
    await admin.selectOption('select[name="calispms0"]', 'docs');
    await clickOk(admin);
    const accountFile = path.join(qv.installDir, 'cfg', 'user', 'user', `${USER.id}.cfg`);
    assert.ok(fs.existsSync(accountFile), `no ${accountFile}: ${fs.readdirSync(path.dirname(accountFile))}`);
    const account = utf8Values(accountFile);
    assert.equal(account['10'], USER.id);
    assert.equal(account['14'], 'Zoë');
    assert.equal(utf8Values(path.join(qv.installDir, 'cfg', 'perm', 'docs.cfg'))['20'], USER.id);
    assert.deepEqual(adminTypes['qvcfg.exe'], new Set(['text/html; charset=UTF-8']));
    await admin.close();

    // The user logs on with that id and uploads.
    // Its prompts are answered by the test.
    const page = await browser.newPage();
    const talk = dialogs(page);
    page.on('pageerror', (e) => scriptErrors.push(`${page.url()}: ${e.message}`));
    const types = charsets(page);
    await logOnAs(page, qv.base, USER);
    await openDocs(page);
    await upload(page, NAMES);
    const codes = await itemCodes(page);
    for (const name of NAMES) {
      assert.ok(codes.includes(`077${name}`), `${name} not listed: ${codes}`);
      assert.deepEqual(fs.readFileSync(path.join(pub, name)), contentOf(name), `${name} on disk`);
    }
    assert.deepEqual(fs.readdirSync(pub).sort(), [...NAMES].sort());

    for (const name of NAMES) {
      await untickAll(page);
      await tick(page, `077${name}`);
      const [download] = await Promise.all([page.waitForEvent('download'), commandLink(page, 86).click()]);
      assert.equal(download.suggestedFilename(), name);
      assert.deepEqual(fs.readFileSync(await download.path()), contentOf(name), `${name} downloaded`);
    }

    // Copied and pasted: the free name keeps the name, and the clipboard
    // viewer shows it.
    await untickAll(page);
    await tick(page, `077${NAMES[0]}`);
    await run(page, 93);
    await run(page, 94);
    assert.ok((await itemCodes(page)).includes(`077Copy of ${NAMES[0]}`), `${await itemCodes(page)}`);
    assert.deepEqual(fs.readFileSync(path.join(pub, `Copy of ${NAMES[0]}`)), contentOf(NAMES[0]));
    const [viewer] = await Promise.all([browser.waitForEvent('page'), commandLink(page, 97).click()]);
    await viewer.waitForURL(/qvclpbd\.exe$/);
    await viewer.waitForLoadState('load');
    assert.ok((await viewer.locator('body').innerText()).includes(NAMES[0]), 'the clipboard viewer shows the name');
    await viewer.close();

    // A new folder renamed through the prompt, and a file renamed.
    await untickAll(page);
    await run(page, 90);
    await tick(page, '057New Folder');
    talk.answer({ accept: true, text: 'Ünïcødé 文件夹' });
    await run(page, 95);
    await untickAll(page);
    await tick(page, '077日本語.txt');
    talk.answer({ accept: true, text: 'にほんご.txt' });
    await run(page, 95);
    const after = await itemCodes(page);
    assert.ok(after.includes('057Ünïcødé 文件夹'), `${after}`);
    assert.ok(after.includes('077にほんご.txt'), `${after}`);
    assert.ok(fs.statSync(path.join(pub, 'Ünïcødé 文件夹')).isDirectory());
    assert.deepEqual(fs.readFileSync(path.join(pub, 'にほんご.txt')), contentOf('日本語.txt'));

    // Every page of the road said UTF-8, the logon box and the hand-off
    // included (which name no set of their own in other code pages).
    for (const program of ['qv.exe', 'qvlogon.exe', 'qvfile.exe', 'qvdir.exe']) {
      assert.deepEqual(types[program], new Set(['text/html; charset=UTF-8']), program);
    }
    assert.equal((await qv.get('qvabout.exe')).headers.get('content-type'), 'text/html; charset=UTF-8');
    assert.deepEqual(scriptErrors, []);
    await page.close();
  } finally {
    await qv.stop();
  }
});

test('under the default code page a character outside it is stored as the text &#NNNN;', {
  timeout: 180000,
}, async () => {
  const user = { id: 'ann', password: 'ann-pw-1' };
  const { qv, pub } = await site({}, user);
  try {
    const page = await watchedPage(browser, scriptErrors);
    const types = charsets(page);
    await logOnAs(page, qv.base, user);
    await openDocs(page);
    await upload(page, NAMES);
    const stored = ['Résumé – café.txt', '&#26085;&#26412;&#35486;.txt'];
    assert.deepEqual(fs.readdirSync(pub).sort(), [...stored].sort());
    const codes = await itemCodes(page);
    for (const name of stored) assert.ok(codes.includes(`077${name}`), `${name} not listed: ${codes}`);
    assert.deepEqual(fs.readFileSync(path.join(pub, stored[1])), contentOf(NAMES[1]));
    // The clipboard viewer declares the set as the file manager does: the
    // copied names read as they are listed, also one made of nothing but
    // the characters of 0x80..0x9F (where a browser left to guess took
    // another set).
    const high = `${CP1252_HIGH}.txt`;
    await upload(page, [high]);
    await tick(page, `077${stored[0]}`);
    await tick(page, `077${high}`);
    const viewed = await viewCopied(page);
    assert.equal(viewed.charset, 'windows-1252');
    for (const name of [stored[0], high]) assert.ok(viewed.text.includes(name), viewed.text);
    for (const program of ['qv.exe', 'qvfile.exe', 'qvdir.exe']) {
      assert.deepEqual(types[program], new Set(['text/html; charset=ISO-8859-1']), program);
    }
    assert.deepEqual(types['qvlogon.exe'], new Set(['text/html']));
    assert.equal((await qv.get('qvabout.exe')).headers.get('content-type'), 'text/html');
    assert.deepEqual(scriptErrors, []);
    await page.close();
  } finally {
    await qv.stop();
  }
});

// The 27 characters Windows-1252 has in 0x80..0x9F, where ISO-8859-1 has
// control characters.
const CP1252_HIGH = '€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ';
const CP1252_HIGH_BYTES = [0x80, ...Array.from({ length: 32 }, (_, i) => 0x80 + i)
  .filter((b) => b > 0x80 && ![0x81, 0x8d, 0x8f, 0x90, 0x9d].includes(b))];

test('under the code page 28591 the characters of Windows-1252 are stored, listed and downloaded as typed', {
  timeout: 240000,
}, async () => {
  const user = { id: 'ann', password: 'ann-pw-1' };
  const { qv, pub } = await site({ QUORVEL_ANSI_CODEPAGE: '28591' }, user);
  try {
    // Its prompts are answered by the test.
    const page = await browser.newPage();
    const talk = dialogs(page);
    page.on('pageerror', (e) => scriptErrors.push(`${page.url()}: ${e.message}`));
    const types = charsets(page);
    await logOnAs(page, qv.base, user);
    await openDocs(page);
    const uploaded = ['Übersicht – März.bin', 'Preis € “Angebot”.txt'];
    await upload(page, uploaded);
    // A new folder and a file renamed through the prompt.
    await untickAll(page);
    await run(page, 90);
    await tick(page, '057New Folder');
    const folder = 'Ordner „Entwürfe“ ‰';
    talk.answer({ accept: true, text: folder });
    await run(page, 95);
    await untickAll(page);
    await tick(page, `077${uploaded[1]}`);
    const renamed = `${CP1252_HIGH}.txt`;
    talk.answer({ accept: true, text: renamed });
    await run(page, 95);

    const files = [uploaded[0], renamed];
    // On disk as UTF-8, under the names typed.
    assert.deepEqual(fs.readdirSync(pub).sort(), [...files, folder].sort());
    assert.ok(fs.statSync(path.join(pub, folder)).isDirectory());
    assert.deepEqual(fs.readFileSync(path.join(pub, renamed)), contentOf(uploaded[1]));
    // Listed under them: the listing is ISO-8859-1 as declared, each of
    // these characters one byte of Windows-1252.
    const codeOf = (name) => `${name.endsWith('.bin') ? '087' : '077'}${name}`;
    const codes = await itemCodes(page);
    for (const name of files) assert.ok(codes.includes(codeOf(name)), `${name} not listed: ${codes}`);
    assert.ok(codes.includes(`057${folder}`), `${folder} not listed: ${codes}`);
    // The listing's own bytes, fetched again from the frame's address.
    const listing = Buffer.from(await (await fetch(folderViewOf(page).url())).arrayBuffer());
    const asBytes = Buffer.concat([Buffer.from('VALUE="077', 'latin1'), Buffer.from(CP1252_HIGH_BYTES),
      Buffer.from('.txt"', 'latin1')]);
    assert.ok(listing.includes(asBytes), `the listing holds the name as Windows-1252 bytes: ${
      listing.toString('latin1').split('\n').filter((l) => l.includes('.txt')).join('\n')}`);
    // Downloaded under them.
    for (const name of files) {
      await untickAll(page);
      await tick(page, codeOf(name));
      const [download] = await Promise.all([page.waitForEvent('download'), commandLink(page, 86).click()]);
      assert.equal(download.suggestedFilename(), name);
      assert.deepEqual(fs.readFileSync(await download.path()), fs.readFileSync(path.join(pub, name)));
    }
    // The clipboard viewer shows them as typed.
    await untickAll(page);
    for (const name of files) await tick(page, codeOf(name));
    const copied = await viewCopied(page);
    assert.equal(copied.charset, 'windows-1252');
    for (const name of files) assert.ok(copied.text.includes(name), copied.text);
    // The folder opened: its name goes back and forth in the page's fields
    // and the folder view's address, and an upload lands in it.
    await untickAll(page);
    await tick(page, `057${folder}`);
    await run(page, 92);
    await upload(page, ['Notiz – 1.txt']);
    assert.deepEqual(fs.readdirSync(path.join(pub, folder)), ['Notiz – 1.txt']);
    assert.ok((await itemCodes(page)).includes('077Notiz – 1.txt'), `${await itemCodes(page)}`);
    // The clipboard viewer shows the copied names and their folder as typed.
    await tick(page, '077Notiz – 1.txt');
    const viewed = await viewCopied(page);
    assert.equal(viewed.charset, 'windows-1252');
    assert.ok(viewed.text.includes('Notiz – 1.txt') && viewed.text.includes(`/${folder}`), viewed.text);
    for (const program of ['qv.exe', 'qvfile.exe', 'qvdir.exe']) {
      assert.deepEqual(types[program], new Set(['text/html; charset=ISO-8859-1']), program);
    }
    assert.deepEqual(scriptErrors, []);
    await page.close();
  } finally {
    await qv.stop();
  }
});
