// The logon program qvlogon.exe through Apache: the forms of each account
// kind, the checks of a posted logon and the hand-off page; and, run
// directly as a CGI process, the built-in administrator's local-only rule.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let mainFile;

before(async () => {
  qv = await startQuorvel();
  mainFile = path.join(qv.installDir, 'cfg', 'general', 'quorvel.cfg');
  qv.addAccount({ type: 'admin', id: 'ada', password: 'lovelace', language: 'eng' });
  qv.addAccount({ type: 'user', id: 'alice', password: 'wonder land', language: 'eng' });
  qv.addAccount({ type: 'user', id: "o'neil&co", password: 'pass word6' });
  qv.addAccount({ type: 'user', id: 'max16', password: 'sixteen-letters!' });
  // One id, both an administrator and a user, with different passwords.
  qv.addAccount({ type: 'admin', id: 'twin', password: 'admin-pw' });
  qv.addAccount({ type: 'user', id: 'twin', password: 'user-pw' });
  qv.addAccount({ type: 'user', id: 'sleepy', password: 'zzzzzz', suspended: true });
  // A password entry that is not valid: nothing matches it.
  qv.writeCfg('cfg\\user\\user', 'broken', 1004,
    ['broken', '2', '02abc', '20240101', '', '', 'eng', '', '']);
});
after(async () => {
  await qv?.stop();
});

// The anonymous configuration with the given three roots.
function setAnonymous(roots) {
  const properties = ['0', '3'];
  for (const root of roots) properties.push(root, '', '1', '', '1', '0', '0', '0');
  qv.writeCfg('cfg\\user\\anony', 'qvan', 1005, properties);
}

const post = (fields) => qv.post('qvlogon.exe', { lng: 'eng', uuc: '0', null: 'Login', ...fields });

// The parts of a form page.
function form(text) {
  const name = /<FORM METHOD="post" ACTION="qvlogon\.exe" NAME="(\w+)">/.exec(text)?.[1] ?? null;
  const title = /<TD COLSPAN="2" ALIGN="CENTER" CLASS="font12-15em">(.*)<\/TD>/.exec(text)?.[1] ?? null;
  const message = /<TD {2}COLSPAN="2" HEIGHT="(\d+px)" CLASS="font9-red">(.*)<\/TD>/.exec(text);
  const hidden = Object.fromEntries([...text.matchAll(/<INPUT TYPE=HIDDEN NAME="(\w+)" VALUE="([^"]*)">/g)]
    .map((m) => [m[1], m[2]]));
  const hiddenOrder = [...text.matchAll(/<INPUT TYPE=HIDDEN NAME="(\w+)"/g)].map((m) => m[1]);
  const ui = /<INPUT NAME="ui" VALUE="([^"]*)" TYPE="TEXT" CLASS="input-text" maxlength="10">/.exec(text);
  const pw = /<INPUT NAME="pw" VALUE="" TYPE="PASSWORD" CLASS="input-text" maxlength="(\d+)">/.exec(text);
  return {
    name, title, height: message?.[1], message: message?.[2], hidden, hiddenOrder,
    ui: ui ? ui[1] : null, pwMax: pw ? pw[1] : null,
  };
}

// The hand-off call of a success page, or null.
function handOff(text) {
  const m = /^<HTML><BODY onload="top\.(to_files|to_settings)\(top\.document\.(fmFiles|fmSettings), '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)'\)"><BR><CENTER><FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #999999;">Processing\.\.\.<\/FONT><\/CENTER><\/BODY><\/HTML>\r\n$/.exec(text);
  return m ? { fn: m[1], form: m[2], ui: m[3], ut: m[4], fcb: m[5], pts: m[6], lf: m[7] } : null;
}

const errorPage = '<HTML><BODY><FONT STYLE="font-family: Verdana,Arial,Helvetica; font-size: 12px; color: red;">Error: incorrect access request.</FONT></BODY></HTML>\r\n';

// A hidden time stamp: letters for the digits of pts, "z", twelve letters.
function assertLogonFlag(lf, pts) {
  assert.match(lf, /^[a-y]+z[a-y]{12}$/, lf);
  assert.equal(lf.indexOf('z'), pts.replace('-', '').length, `${lf} for ${pts}`);
}

test('each logon box gets the form of its account kind', async () => {
  qv.restoreMain();
  const cases = [
    ['2', 'fmDAdmin', 'Built-in Administrator<BR>Login', '7', '25px', false, true],
    ['3', 'fmUser', 'Administrator / User<BR>Login', '8', '25px', true, true],
    ['4', 'fmUser', 'Administrator Login', '9', '25px', true, true],
    ['%204%20', 'fmUser', 'Administrator Login', '9', '25px', true, true],
    ['5', 'fmUser', 'User Login', '10', '25px', true, true],
    ['6', 'fmAnonymous', 'Anonymous Login', '11', '20px', false, false],
  ];
  for (const [fcb, name, title, next, height, hasUi, hasPw] of cases) {
    const res = await qv.get(`qvlogon.exe?fcb=${fcb}&lng=eng&pts=123`);
    assert.equal(res.status, 200);
    // The library's default header: no character set.
    assert.equal(res.headers.get('content-type'), 'text/html');
    const f = form(res.text);
    assert.equal(f.name, name, fcb);
    assert.equal(f.title, title, fcb);
    assert.equal(f.height, height, fcb);
    assert.equal(f.message, '', fcb);
    assert.equal(f.hidden.fcb, next, fcb);
    assert.equal(f.hidden.lng, 'eng');
    assert.equal(f.hidden.uuc, '0');
    // A new stamp, not the one of the box's address.
    assert.match(f.hidden.pts, /^-?\d+$/);
    assert.notEqual(f.hidden.pts, '123');
    assert.equal(f.ui !== null, hasUi, fcb);
    assert.equal(f.pwMax, hasPw ? '16' : null, fcb);
    const ui = { 2: '1', 6: '0' }[fcb.trim()];
    assert.deepEqual(f.hiddenOrder, ui ? ['fcb', 'lng', 'uuc', 'pts', 'ui'] : ['fcb', 'lng', 'uuc', 'pts']);
    if (ui) assert.equal(f.hidden.ui, ui);
  }
});

test('a request the program does not serve gets the error page', async () => {
  qv.restoreMain();
  for (const query of ['', '?fcb=', '?fcb=7', '?fcb=1', '?fcb=02', '?fcb=12']) {
    assert.equal((await qv.get(`qvlogon.exe${query}`)).text, errorPage, query);
  }
  for (const fcb of ['3', '2', '', '12', '6']) {
    assert.equal((await post({ fcb, ui: 'alice', pw: 'wonder land' })).text, errorPage, fcb);
  }
  // Any other method is answered as a GET, one without fields: the library
  // reads none for a method it does not accept.
  const put = await qv.runCgi('qvlogon.exe', { method: 'PUT', query: 'fcb=6&lng=eng' });
  assert.equal(put.text, errorPage);
  // GET and POST in any letter case.
  assert.equal(form((await qv.runCgi('qvlogon.exe', { method: 'get', query: 'fcb=6' })).text).name, 'fmAnonymous');
  assert.equal(form((await qv.runCgi('qvlogon.exe', { method: 'post', body: { fcb: '10', ui: '' } })).text).message,
    'User ID is empty.');
});

test('the built-in administrator logs on and is handed to the configuration program', async () => {
  qv.restoreMain();
  const res = await post({ fcb: '7', ui: '1', pw: qv.adminPassword });
  const h = handOff(res.text);
  assert.ok(h, res.text);
  assert.deepEqual([h.fn, h.form, h.ui, h.ut, h.fcb], ['to_settings', 'fmSettings', '1', '0', '14']);
  assert.match(h.pts, /^-?\d+$/);
  assertLogonFlag(h.lf, h.pts);
  // Blanks around the typed password do not count.
  assert.ok(handOff((await post({ fcb: '7', ui: '1', pw: ` ${qv.adminPassword} ` })).text));
});

test('the built-in administrator\'s refusals keep its form with the reason', async () => {
  qv.restoreMain();
  const cases = [
    [{ ui: '1', pw: `${qv.adminPassword}x` }, 'Password is incorrect'],
    [{ ui: '1', pw: qv.adminPassword.toUpperCase() === qv.adminPassword ? 'wrong' : qv.adminPassword.toUpperCase() }, 'Password is incorrect'],
    [{ ui: '2', pw: qv.adminPassword }, 'ID is incorrect.'],
    [{ ui: '', pw: '' }, 'User ID is empty.'],
    [{ ui: '1', pw: '   ' }, 'Password is empty.'],
  ];
  for (const [fields, message] of cases) {
    const res = await post({ fcb: '7', ...fields });
    const f = form(res.text);
    assert.equal(f.name, 'fmDAdmin', message);
    assert.equal(f.message, message);
    assert.equal(f.hidden.fcb, '7');
    assert.equal(f.hidden.ui, '1');
    assert.equal(handOff(res.text), null);
    assert.ok(!res.text.includes(qv.adminPassword), 'the typed password is never written into a page');
  }
  // Without its file: the language text, ": QVERR" and the reader's code.
  const adminFile = path.join(qv.installDir, 'cfg', 'user', 'dadmin', 'qvadm.cfg');
  const saved = fs.readFileSync(adminFile);
  fs.rmSync(adminFile);
  try {
    assert.equal(form((await post({ fcb: '7', ui: '1', pw: qv.adminPassword })).text).message, 'Error: QVERR53');
  } finally {
    fs.writeFileSync(adminFile, saved);
  }
});

test('administrators and users log on and are handed to the file manager', async () => {
  qv.restoreMain({ 1: '1', 2: '1' });
  const cases = [
    ['9', 'ada', 'lovelace', 'ada', '1'],
    ['8', 'ada', 'lovelace', 'ada', '1'],
    ['10', 'alice', 'wonder land', 'alice', '2'],
    ['8', 'alice', 'wonder land', 'alice', '2'],
    // The stored id goes on, not the typed one.
    ['8', 'ALICE', 'wonder land', 'alice', '2'],
    ['10', 'max16', 'sixteen-letters!', 'max16', '2'],
    // One id as both: button 8 is the administrator, 10 the user.
    ['8', 'twin', 'admin-pw', 'twin', '1'],
    ['10', 'twin', 'user-pw', 'twin', '2'],
    ['9', 'twin', 'admin-pw', 'twin', '1'],
  ];
  for (const [fcb, ui, pw, id, ut] of cases) {
    const res = await post({ fcb, ui, pw });
    const h = handOff(res.text);
    assert.ok(h, `${fcb} ${ui}: ${res.text}`);
    assert.deepEqual([h.fn, h.form, h.ui, h.ut, h.fcb], ['to_files', 'fmFiles', id, ut, '13'], `${fcb} ${ui}`);
    assertLogonFlag(h.lf, h.pts);
  }
});

test('a user id with quotes and ampersands stays a string of the hand-off call', async () => {
  qv.restoreMain();
  const res = await post({ fcb: '10', ui: "o'neil&co", pw: 'pass word6' });
  assert.match(res.text, /^<HTML><BODY onload="top\.to_files\(top\.document\.fmFiles, 'o\\x27neil\\x26co', '2', '13', '-?\d+', '[a-z]+'\)">/);
});

test('administrators\' and users\' refusals keep their form and the typed id', async () => {
  qv.restoreMain({ 1: '1', 2: '1' });
  const cases = [
    ['8', 'alice', 'wrong', 'User ID and password don\'t match.', 'Administrator / User<BR>Login'],
    ['9', 'ada', 'wrong', 'User ID and password don\'t match.', 'Administrator Login'],
    ['10', 'alice', 'Wonder land', 'User ID and password don\'t match.', 'User Login'],
    ['10', 'twin', 'admin-pw', 'User ID and password don\'t match.', 'User Login'],
    ['8', 'nobody', 'x', 'User ID is incorrect.', 'Administrator / User<BR>Login'],
    ['9', 'alice', 'wonder land', 'User ID is incorrect.', 'Administrator Login'],
    ['10', 'ada', 'lovelace', 'User ID is incorrect.', 'User Login'],
    ['10', 'sleepy', 'zzzzzz', 'User ID is incorrect.', 'User Login'],
    ['8', 'sleepy', 'zzzzzz', 'User ID is incorrect.', 'Administrator / User<BR>Login'],
    ['10', '..\\admin\\ada', 'lovelace', 'User ID is incorrect.', 'User Login'],
    ['10', 'broken', '02abc', 'User ID and password don\'t match.', 'User Login'],
    ['10', 'broken', 'abc', 'User ID and password don\'t match.', 'User Login'],
    ['8', '', 'x', 'User ID is empty.', 'Administrator / User<BR>Login'],
    ['9', '', '', 'User ID is empty.', 'Administrator Login'],
    ['10', 'alice', ' ', 'Password is empty.', 'User Login'],
  ];
  for (const [fcb, ui, pw, message, title] of cases) {
    const res = await post({ fcb, ui, pw });
    const f = form(res.text);
    assert.equal(f.name, 'fmUser', `${fcb} ${ui}`);
    assert.equal(f.message, message.replace(/'/g, '\''), `${fcb} ${ui}`);
    assert.equal(f.title, title);
    assert.equal(f.hidden.fcb, fcb);
    assert.equal(f.ui, ui.replace(/&/g, '&amp;'));
    assert.equal(f.pwMax, '16');
    assert.equal(handOff(res.text), null);
  }
  // The typed id is shown again as text, never as markup.
  const res = await post({ fcb: '8', ui: '"><script>x</script>', pw: 'x' });
  assert.equal(form(res.text).ui, '&quot;&gt;&lt;script&gt;x&lt;/script&gt;');
  assert.doesNotMatch(res.text, /<script>/);
});

test('a closed logon right refuses administrators and users', async () => {
  qv.restoreMain({ 1: '0', 2: '1' });
  assert.equal((await post({ fcb: '9', ui: 'ada', pw: 'lovelace' })).text, errorPage);
  assert.equal((await post({ fcb: '8', ui: 'ada', pw: 'lovelace' })).text, errorPage);
  assert.equal(handOff((await post({ fcb: '8', ui: 'alice', pw: 'wonder land' })).text).ut, '2');
  qv.restoreMain({ 1: '1', 2: '0' });
  assert.equal((await post({ fcb: '10', ui: 'alice', pw: 'wonder land' })).text, errorPage);
  assert.equal((await post({ fcb: '8', ui: 'alice', pw: 'wonder land' })).text, errorPage);
  // The twin is found as the administrator first.
  assert.equal(handOff((await post({ fcb: '8', ui: 'twin', pw: 'admin-pw' })).text).ut, '1');
  qv.restoreMain();
});

test('anonymous access needs its logon right and a folder', async () => {
  qv.restoreMain({ 3: '0' });
  setAnonymous(['', '', '']);
  let f = form((await post({ fcb: '11', ui: '0' })).text);
  assert.deepEqual([f.name, f.message, f.hidden.fcb, f.hidden.ui], ['fmAnonymous', 'Anonymous access is not allowed.', '11', '0']);

  qv.restoreMain({ 3: '1' });
  f = form((await post({ fcb: '11', ui: '0' })).text);
  assert.equal(f.message, 'No resouece is available.');

  setAnonymous(['', '  ', 'team']);
  const h = handOff((await post({ fcb: '11', ui: '0' })).text);
  assert.deepEqual([h.fn, h.form, h.ui, h.ut, h.fcb, h.lf], ['to_files', 'fmFiles', '0', '3', '13', '']);
  assert.match(h.pts, /^-?\d+$/);
  qv.restoreMain();
});

test('a broken main configuration shows in every form; no logon right shows nothing', async () => {
  fs.writeFileSync(mainFile, '   ');
  for (const fcb of ['2', '3', '6']) {
    assert.equal(form((await qv.get(`qvlogon.exe?fcb=${fcb}`)).text).message, 'Error: QVERR110302, try again later.');
  }
  // The rights of a configuration that could not be read are all closed.
  assert.equal((await post({ fcb: '10', ui: 'alice', pw: 'wonder land' })).text, errorPage);
  // The built-in administrator needs no main configuration.
  assert.equal(handOff((await post({ fcb: '7', ui: '1', pw: qv.adminPassword })).text).fn, 'to_settings');

  qv.restoreMain({ 1: '0', 2: '0', 3: '0' });
  assert.equal(form((await qv.get('qvlogon.exe?fcb=3')).text).message, '');
  assert.equal(handOff((await post({ fcb: '7', ui: '1', pw: qv.adminPassword })).text).fn, 'to_settings');
  qv.restoreMain();
});

test('the language of the request is carried and escaped', async () => {
  qv.restoreMain();
  const f = form((await qv.get(`qvlogon.exe?fcb=3&lng=${encodeURIComponent('fre"><b>')}`)).text);
  assert.equal(f.hidden.lng, 'fre&quot;&gt;&lt;b&gt;');
});

test('the built-in administrator\'s form and logon are refused to a client that is not on the server', async () => {
  qv.restoreMain();
  const body = { fcb: '7', ui: '1', pw: qv.adminPassword, lng: 'eng' };
  const cases = [
    ['192.0.2.7', '127.0.0.1', false],
    ['10.1.2.4', '10.1.2.3', false],
    ['', '127.0.0.1', false],
    ['127.0.0.1', '127.0.0.1', true],
    ['127.0.0.5', '10.1.2.3', true],
    ['10.1.2.3', '10.1.2.3', true],
  ];
  for (const [remoteAddr, serverAddr, local] of cases) {
    const get = await qv.runCgi('qvlogon.exe', { query: 'fcb=2&lng=eng', remoteAddr, serverAddr });
    const logon = await qv.runCgi('qvlogon.exe', { method: 'POST', body, remoteAddr, serverAddr });
    const where = `${remoteAddr} -> ${serverAddr}`;
    if (local) {
      assert.equal(form(get.text).name, 'fmDAdmin', where);
      assert.equal(handOff(logon.text)?.fn, 'to_settings', where);
    } else {
      assert.equal(get.text, errorPage, where);
      assert.equal(logon.text, errorPage, where);
    }
  }
  // Other accounts log on from anywhere.
  const remote = await qv.runCgi('qvlogon.exe', {
    method: 'POST', body: { fcb: '10', ui: 'alice', pw: 'wonder land', lng: 'eng' }, remoteAddr: '192.0.2.7',
  });
  assert.equal(handOff(remote.text)?.ui, 'alice');
  assert.equal(form((await qv.runCgi('qvlogon.exe', { query: 'fcb=3', remoteAddr: '192.0.2.7' })).text).name, 'fmUser');
});
