// The entry page qv.exe and the about page qvabout.exe through Apache, and,
// for a client that is not on the server and for methods Apache does not
// pass on, run directly as CGI processes.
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
});
after(async () => {
  await qv?.stop();
});

// The logon boxes of a page: [{ fcb, cls, lng, pts }] in page order, and
// whether a "<br>" follows each.
function boxes(text) {
  const out = [];
  const re = /<iframe class="([^"]+)" src="qvlogon\.exe\?fcb=(\d+)&lng=([^&"]*)&pts=(-?\d+)"[^>]*><\/iframe>\s*<\/td>\s*<\/tr>\s*<\/table>\s*(<br>)?/g;
  for (let m; (m = re.exec(text));) out.push({ cls: m[1], fcb: m[2], lng: m[3], pts: m[4], br: !!m[5] });
  return out;
}

// The message of the error box ("" for an empty box), or null without a box.
function errorBox(text) {
  const m = /COLOR: #FF0000;">([^<]*):&nbsp;&nbsp;&nbsp;<\/FONT>\s*<FONT STYLE="FONT-FAMILY: Verdana,Arial,Helvetica; FONT-SIZE: 12PX; COLOR: #000066;">([^<]*)<\/FONT>/.exec(text);
  return m ? { heading: m[1], message: m[2] } : null;
}

const welcome = (text) => /<IFRAME SRC="qvwlcm\.exe\?uuc=[^"&]*&lng=eng" NAME="frameWelcome"/.test(text);

test('each reason code shows its message in the error box', async () => {
  qv.restoreMain();
  const cases = [
    ['10002', "The quorvel's version is incorrect."],
    ['10007', 'The request method is incorrect.'],
    ['10008', 'The session is expired, please login again.'],
    ['%2010008%20', 'The session is expired, please login again.'],
    ['10020', 'No remote access allowed for Built-in Administrator.'],
    ['10016', 'Please enter User ID and Password to login again.'],
    ['10022', 'Please enter User ID and Password to login again.'],
    ['10021', 'ERR10004, please report to the Administrator.'],
    ['10009', 'ERR10004, please report to the Administrator.'],
    ['10025', ''],
    ['010008', ''],
    ['abc', ''],
  ];
  for (const [refn, message] of cases) {
    const res = await qv.get(`qv.exe?refn=${refn}`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'text/html; charset=ISO-8859-1');
    assert.deepEqual(errorBox(res.text), { heading: 'Error', message }, refn);
    assert.ok(!welcome(res.text), refn);
    // The message takes the welcome frame's place; the logon boxes stay.
    assert.deepEqual(boxes(res.text).map((b) => b.fcb), ['2', '3'], refn);
  }
});

test('without a reason code the page shows the welcome frame', async () => {
  qv.restoreMain();
  for (const query of ['', '?refn=', '?refn=%20%20']) {
    const res = await qv.get(`qv.exe${query}`);
    assert.ok(welcome(res.text), query);
    assert.equal(errorBox(res.text), null, query);
    assert.match(res.text, /<TITLE>Quorvel - Welcome<\/TITLE>/);
    // The menu: only ABOUT and help, the help topic of the entry page.
    assert.match(res.text, /<FONT STYLE="COLOR: #cccccc;">LOGOFF<\/FONT>/);
    assert.match(res.text, /javascript:qv_about\(\)/);
    assert.match(res.text, /javascript:qv_help_topic\('entry'\)/);
  }
});

test('the logon boxes follow the logon rights, each with the page\'s pts', async () => {
  const cases = [
    [{ 1: '1', 2: '1', 3: '1' }, [['2', 'box-login-badmin', true], ['3', 'box-login-user2', true], ['6', 'box-login-anony', false]]],
    [{ 1: '1', 2: '0', 3: '1' }, [['2', 'box-login-badmin', true], ['4', 'box-login-user1', true], ['6', 'box-login-anony', false]]],
    [{ 1: '0', 2: '1', 3: '0' }, [['2', 'box-login-badmin', true], ['5', 'box-login-user1', true]]],
    [{ 1: 'yes', 2: '01', 3: '1' }, [['2', 'box-login-badmin', true], ['6', 'box-login-anony', false]]],
  ];
  for (const [rights, want] of cases) {
    qv.restoreMain(rights);
    const res = await qv.get('qv.exe?lng=eng');
    const got = boxes(res.text);
    assert.deepEqual(got.map((b) => [b.fcb, b.cls, b.br]), want, JSON.stringify(rights));
    // One pts for the whole page: every box and both hand-off forms.
    const pts = new Set(got.map((b) => b.pts));
    for (const m of res.text.matchAll(/<INPUT TYPE=HIDDEN NAME="pts" VALUE="(-?\d+)">/g)) pts.add(m[1]);
    assert.equal(pts.size, 1, JSON.stringify(rights));
    assert.ok(got.every((b) => b.lng === 'eng'));
  }
  qv.restoreMain();
});

test('without any logon right the server still gets the welcome frame and its administrator box', async () => {
  qv.restoreMain({ 1: '0', 2: '0', 3: '0' });
  const res = await qv.get('qv.exe');
  assert.ok(welcome(res.text));
  assert.doesNotMatch(res.text, /QVERR/);
  assert.deepEqual(boxes(res.text).map((b) => b.fcb), ['2']);
  // Any other client sees the configuration problem and no logon box.
  const remote = await qv.runCgi('qv.exe', { remoteAddr: '192.0.2.7' });
  assert.deepEqual(errorBox(remote.text), { heading: 'Error', message: 'QVERR110306' });
  assert.deepEqual(boxes(remote.text), []);
  qv.restoreMain();
});

test('a broken main configuration shows its QVERR code, unless a reason code is given', async () => {
  fs.writeFileSync(mainFile, 'no configuration here');
  let res = await qv.get('qv.exe');
  assert.deepEqual(errorBox(res.text), { heading: 'Error', message: 'QVERR110303' });
  fs.writeFileSync(mainFile, '   ');
  res = await qv.get('qv.exe');
  assert.equal(res.status, 200);
  assert.deepEqual(errorBox(res.text), { heading: 'Error', message: 'QVERR110302' });
  // A file that sets no right offers only the built-in administrator's box, on the server.
  assert.deepEqual(boxes(res.text).map((b) => b.fcb), ['2']);
  res = await qv.get('qv.exe?refn=10008');
  assert.equal(errorBox(res.text).message, 'The session is expired, please login again.');

  fs.rmSync(mainFile);
  res = await qv.get('qv.exe');
  assert.deepEqual(errorBox(res.text), { heading: 'Error', message: 'QVERR53' });
  assert.deepEqual(boxes(res.text).map((b) => b.fcb), ['2']);
  qv.restoreMain();
});

test('the built-in administrator\'s box appears only for a client on the server', async () => {
  qv.restoreMain();
  const cases = [
    ['127.0.0.1', '127.0.0.1', true],
    ['127.0.0.1', '10.1.2.3', true],
    ['10.1.2.3', '10.1.2.3', true],
    ['192.0.2.7', '127.0.0.1', false],
    ['10.1.2.4', '10.1.2.3', false],
    ['', '10.1.2.3', false],
  ];
  for (const [remoteAddr, serverAddr, local] of cases) {
    const res = await qv.runCgi('qv.exe', { remoteAddr, serverAddr });
    assert.equal(res.status, 200);
    assert.deepEqual(boxes(res.text).map((b) => b.fcb), local ? ['2', '3'] : ['3'], `${remoteAddr} -> ${serverAddr}`);
  }
});

test('the entry page serves GET and POST in any letter case and nothing else', async () => {
  qv.restoreMain();
  for (const method of ['get', 'Post', 'GET', 'POST']) {
    const res = await qv.runCgi('qv.exe', { method, body: method.toUpperCase() === 'POST' ? 'refn=10008' : '' });
    assert.match(res.headers['content-type'], /^text\/html; charset=ISO-8859-1$/, method);
    assert.match(res.text, /<\/HTML>/, method);
  }
  assert.equal((await qv.runCgi('qv.exe', { method: 'POST', body: 'refn=10008' })).text.includes('The session is expired'), true);
  for (const method of ['HEAD', 'PUT', 'OPTIONS']) {
    const res = await qv.runCgi('qv.exe', { method });
    assert.equal(res.raw.length, 0, method);
  }
});

test('the language of the request goes into every address, encoded', async () => {
  qv.restoreMain();
  const res = await qv.get(`qv.exe?lng=${encodeURIComponent('e"><b>\'x')}&refn=10008`);
  assert.doesNotMatch(res.text, /<b>/);
  assert.doesNotMatch(res.text, /"><b/);
  for (const b of boxes(res.text)) assert.equal(b.lng, 'e%22%3e%3cb%3e\'x');
  assert.match(res.text, /window\.open\("qvabout\.exe\?uuc=0&lng=e%22%3e%3cb%3e\\x27x", "qvabout"/);
  assert.match(res.text, /<INPUT TYPE=HIDDEN NAME="lng" VALUE="e&quot;&gt;&lt;b&gt;'x">/);
});

test('the hand-off forms carry the page\'s session fields and an empty context', async () => {
  qv.restoreMain();
  const res = await qv.get('qv.exe');
  const forms = [...res.text.matchAll(/<FORM METHOD="POST" ACTION="(qvfile|qvcfg)\.exe" NAME="(fmFiles|fmSettings)">([\s\S]*?)<\/FORM>/g)];
  assert.deepEqual(forms.map((f) => [f[1], f[2]]), [['qvfile', 'fmFiles'], ['qvcfg', 'fmSettings']]);
  for (const f of forms) {
    const fields = [...f[3].matchAll(/<INPUT TYPE=HIDDEN NAME="(\w+)" VALUE="([^"]*)">/g)].map((m) => [m[1], m[2]]);
    assert.deepEqual(fields.map(([n]) => n), ['ui', 'ut', 'fcb', 'lng', 'uuc', 'pts', 'dfdrttp', 'dfdrtpa',
      'dfdrpr', 'dfdrcn', 'fcfdtpt', 'fcfdals', 'fcfdprn', 'fcfdcrt', 'fcitm', 'lf']);
    const values = Object.fromEntries(fields);
    assert.equal(values.lng, 'eng');
    assert.equal(values.uuc, '0');
    assert.match(values.pts, /^-?\d+$/);
    for (const [n, v] of fields) if (!['lng', 'uuc', 'pts'].includes(n)) assert.equal(v, '', n);
  }
  assert.match(res.text, /function to_files\(oForm, ui, ut, cbtn, pts, lf\) \{/);
  assert.match(res.text, /function to_settings\(oForm, ui, ut, cbtn, pts, lf\) \{/);
  // The search form sends nothing of the session away.
  const search = /<form method="get" action="([^"]+)" target="_blank">([\s\S]*?)<\/form>/.exec(res.text);
  assert.ok(search);
  assert.doesNotMatch(search[2], /name="(ui|pts|lf|ut)"/);
});

test('the about page shows the logo and the version with the library\'s default header', async () => {
  for (const broken of [false, true]) {
    if (broken) fs.rmSync(mainFile); else qv.restoreMain();
    const res = await qv.get('qvabout.exe?lng=eng&uuc=0');
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-type'), 'text/html');
    assert.match(res.text, /<TITLE>Quorvel - About<\/TITLE>/);
    assert.match(res.text, /<td class="td-data-12">1\.3\.0<\/td>/);
    assert.match(res.text, /<IMG SRC="\.\.\/\.\.\/images\/qv\/qvimg\/qvlogo80x160\.gif"/);
    const logo = await qv.get(new URL('../../images/qv/qvimg/qvlogo80x160.gif', qv.url('qvabout.exe')).href);
    assert.equal(logo.status, 200);
  }
  qv.restoreMain();
  assert.equal((await qv.runCgi('qvabout.exe', { method: 'HEAD' })).raw.length, 0);
});
