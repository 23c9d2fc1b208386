// The folder view qvdir.exe through Apache: after a logon hand-off, the
// file manager's frame lists the top-level folders of each account type and
// the contents of a folder with the item codes the file manager acts on;
// the installation's own folders are listed to nobody but the built-in
// administrator on the server.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let data;

before(async () => {
  qv = await startQuorvel();
  data = path.join(qv.sharesDir, 'data');
  fs.mkdirSync(path.join(data, 'Reports'), { recursive: true });
  fs.writeFileSync(path.join(data, 'notes.txt'), Buffer.alloc(1024, 'n'));
  fs.writeFileSync(path.join(data, 'data.bin'), Buffer.alloc(1048577, 'd'));
  fs.writeFileSync(path.join(data, 'small.bin'), Buffer.alloc(1025, 's'));
  fs.writeFileSync(path.join(data, 'R&D "plan" <draft> of Q1.txt'.replace(/["<>]/g, "'")), 'x');
  fs.writeFileSync(path.join(data, 'a|057b'), 'x');  // a name Windows cannot hold
  fs.symlinkSync(path.join(data, 'notes.txt'), path.join(data, 'link.txt'));
  fs.mkdirSync(path.join(qv.sharesDir, 'pub'), { recursive: true });
  fs.mkdirSync(path.join(qv.root, 'home', 'boss'), { recursive: true });
  if (process.getuid() === 0) {
    execFileSync('chown', ['-R', 'www-data:', qv.sharesDir, path.join(qv.root, 'home')]);
  }
  qv.updateMain({ 1: '1', 2: '1', 3: '1', 12: qv.winPath(path.join(qv.root, 'home')) });
  qv.addRoot('Data', data);
  qv.addRoot('All', qv.root);
  qv.addRoot('Pub', path.join(qv.sharesDir, 'pub'));
  qv.addPermission('DataRW', { root: 'Data', read: '1', write: '1', download: '1' });
  qv.addPermission('PubR', { root: 'Pub', read: '1', download: '1' });
  qv.addAccount({ type: 'admin', id: 'boss', password: 'boss1234', home: '1' });
  qv.addAccount({ type: 'user', id: 'ann', password: 'ann12345', permissions: ['DataRW', 'PubR'] });
  // Anonymous folders: 1 the whole of Pub (readable), 3 Data's Reports (not).
  const anon = ['0', '3'];
  for (const [root, sub, read] of [['Pub', '', '1'], ['', '', ''], ['Data', 'Reports', '0']]) {
    anon.push(root, sub, '1', '1', read, '0', '0', '0');
  }
  qv.writeCfg('cfg\\user\\anony', 'qvan', 1005, anon);
  // Let a program make the session key first, as the web server's user.
  await qv.get('qvdir.exe?fcb=104');
});
after(async () => {
  await qv?.stop();
});

// The session that a logon hands to the file manager: from the logon
// program's hand-off page.
async function handOff(ui, ut, password) {
  const fcb = { 1: '9', 2: '10', 3: '11', 0: '7' }[ut];
  const res = await qv.post('qvlogon.exe', { fcb, ui, pw: password ?? '', lng: 'eng', uuc: '0' });
  const m = /top\.to_(?:files|settings)\(top\.document\.\w+, '([^']*)', '([^']*)', '(\d+)', '(-?\d+)', '([a-z]*)'\)/.exec(res.text);
  assert.ok(m, `no hand-off for ${ui}: ${res.text.slice(0, 400)}`);
  return { ui: m[1], ut: m[2], pts: m[4], lf: m[5] };
}

// The frame's address: the file manager's own frame link (after the
// hand-off), or the same fields with a folder address of the test's own.
async function frameUrl(session, address = {}) {
  const fields = { pts: session.pts, ui: session.ui, ut: session.ut, fcb: '13', lf: session.lf,
    lng: 'eng', uuc: '0', dfdrttp: '', dfdrtpa: '', dfdrpr: '', dfdrcn: '', dfdrsk: '', ...address };
  if (!Object.keys(address).length) {
    const page = await qv.post('qvfile.exe', { ...fields });
    const m = /<IFRAME SRC="(qvdir\.exe\?[^"]*)"/.exec(page.text);
    assert.ok(m, `no folder view frame for ${session.ui}: ${page.text.slice(0, 400)}`);
    return m[1].replace(/&amp;/g, '&');
  }
  return `qvdir.exe?${new URLSearchParams(fields)}`;
}

async function view(session, address) {
  const res = await qv.get(await frameUrl(session, address));
  assert.equal(res.status, 200, qv.errorLog());
  return res;
}

const codes = (text) => [...text.matchAll(/NAME="ddrlst" SIZE="15PX" VALUE="([^"]*)"/g)].map((m) => m[1]);
const rowCount = (text) => /NAME="ddrlstt" VALUE="(\d+)"/.exec(text)?.[1];
const sorted = (list) => [...list].sort();

test('an administrator after the hand-off: home and root aliases, then a folder with its item codes', async () => {
  const boss = await handOff('boss', '1', 'boss1234');
  const top = await view(boss);
  assert.match(top.headers.get('content-type'), /^text\/html; charset=ISO-8859-1/);
  const topCodes = codes(top.text);
  assert.equal(topCodes[0], '007qvuhm|Home');
  assert.deepEqual(sorted(topCodes.slice(1)), ['017All', '017Data', '017Pub']);
  assert.equal(rowCount(top.text), '4');
  assert.doesNotMatch(top.text, /ddrprnt/);

  const res = await view(boss, { dfdrttp: '1', dfdrtpa: 'Data', dfdrcn: 'data' });
  assert.deepEqual(sorted(codes(res.text)), sorted([
    '057Reports', '077notes.txt', '087data.bin', '087small.bin', "077R&amp;D 'plan' 'draft' of Q1.txt",
  ]));
  assert.equal(rowCount(res.text), '5');
  assert.match(res.text, /<INPUT TYPE="HIDDEN" NAME="ddrprnt" VALUE="064qvprnt"><\/TD>/);
  assert.match(res.text, /<SPAN TITLE="1024" STYLE="CURSOR: DEFAULT">1024&nbsp;<\/SPAN>/);
  assert.match(res.text, /<SPAN TITLE="1025" STYLE="CURSOR: DEFAULT">1K&nbsp;<\/SPAN>/);
  assert.match(res.text, /<SPAN TITLE="1048577" STYLE="CURSOR: DEFAULT">1M&nbsp;<\/SPAN>/);
  // 28 characters: cut to 24 and "...", after which it is escaped.
  assert.match(res.text, /<SPAN TITLE="R&amp;D 'plan' 'draft' of Q1.txt" STYLE="CURSOR: DEFAULT"> R&amp;D 'plan' 'draft' of Q1...<\/SPAN>/);
  assert.match(res.text, /WIDTH="13PXPX" HEIGHT="13PX"/);
  // Folders first; rows alternate from "dark".
  assert.equal(codes(res.text)[0], '057Reports');
  assert.deepEqual([...res.text.matchAll(/<TD CLASS=(dark|light)1>/g)].map((m) => m[1]),
    ['dark', 'light', 'dark', 'light', 'dark']);
  // Echoed request values are escaped.
  const echoed = await view(boss, { dfdrttp: '1', dfdrtpa: 'Data', dfdrcn: 'data', dfdrsk: '<b>"&' });
  assert.match(echoed.text, /NAME="dfdrsk" VALUE="&lt;b&gt;&quot;&amp;"/);
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header/);
  // The session travels in the frame's query string; the access log keeps no query string.
  const accessLog = fs.readFileSync(path.join(qv.root, 'apache', 'logs', 'access.log'), 'utf8');
  assert.match(accessLog, /"GET \/cgi-bin\/qv\/qvdir\.exe HTTP\/1\.1" 200/);
  assert.ok(!accessLog.includes(boss.lf), 'the hidden time stamp is in the access log');
  assert.doesNotMatch(accessLog, /[?&]lf=/);
});

test('a user sees the permissions with their access digit; the anonymous visitor folders 1 to 3', async () => {
  const ann = await handOff('ann', '2', 'ann12345');
  assert.deepEqual(codes((await view(ann)).text), ['026DataRW|data', '024PubR|pub']);
  const inside = await view(ann, { dfdrttp: '2', dfdrtpa: 'DataRW', dfdrcn: 'data' });
  assert.ok(codes(inside.text).includes('056Reports'));
  assert.ok(codes(inside.text).includes('076notes.txt'));

  const anon = await handOff('0', '3', '');
  assert.deepEqual(codes((await view(anon)).text), ['034Folder1|pub', '030Folder3|Reports']);
});

test('drives and the installation\'s folders only for the built-in administrator on the server', async () => {
  // An administrator browsing a root over the whole serve root sees no
  // installation directory, and the programs' folder not inside cgi-bin.
  const boss = await handOff('boss', '1', 'boss1234');
  const rootName = path.basename(qv.root);
  const all = await view(boss, { dfdrttp: '1', dfdrtpa: 'All', dfdrcn: rootName });
  const allCodes = codes(all.text);
  assert.ok(allCodes.includes('057shares'), allCodes.join(' '));
  assert.ok(!allCodes.includes('057qvinst'), allCodes.join(' '));
  const cgi = await view(boss, { dfdrttp: '1', dfdrtpa: 'All', dfdrpr: rootName, dfdrcn: 'cgi-bin' });
  assert.deepEqual(codes(cgi.text), []);
  const inst = await view(boss, { dfdrttp: '1', dfdrtpa: 'All', dfdrpr: rootName, dfdrcn: 'qvinst' });
  assert.deepEqual(codes(inst.text), []);

  // The built-in administrator logs on from the server itself: the drives,
  // and the installation directory on drive C:.
  const admin = await handOff('1', '0', qv.adminPassword);
  assert.deepEqual(codes((await view(admin)).text), ['047C']);
  const c = await view(admin, { dfdrttp: '4', dfdrtpa: 'C', dfdrcn: 'C:' });
  assert.ok(codes(c.text).includes('057qvinst'), codes(c.text).join(' '));
  assert.ok(codes(c.text).includes('057shares'));
});

test('a permission\'s folder that a local user replaced by a link is neither offered, listed nor sent from', async () => {
  // Root Drop holds the permission's folder "in"; a local user who may
  // write in Drop's folder moves it aside and puts a link to a folder
  // outside every share in its place.
  const drop = path.join(qv.sharesDir, 'drop');
  const outside = path.join(qv.root, 'outside');
  fs.mkdirSync(path.join(drop, 'in'), { recursive: true });
  fs.writeFileSync(path.join(drop, 'in', 'hostname'), 'the share\'s');
  fs.mkdirSync(outside, { recursive: true });
  fs.writeFileSync(path.join(outside, 'hostname'), 'the link\'s');
  fs.renameSync(path.join(drop, 'in'), path.join(drop, 'in.real'));
  fs.symlinkSync(outside, path.join(drop, 'in'));
  if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', drop, outside]);
  qv.addRoot('Drop', drop);
  qv.addPermission('DropR', { root: 'Drop', path: 'in', read: '1', download: '1' });
  qv.addAccount({ type: 'user', id: 'eve', password: 'eve12345', permissions: ['DropR'] });

  const eve = await handOff('eve', '2', 'eve12345');
  const download = () => qv.post('qvfile.exe', {
    pts: eve.pts, ui: eve.ui, ut: eve.ut, fcb: '86', lf: eve.lf, lng: 'eng', uuc: '0',
    dfdrttp: '02', dfdrtpa: 'DropR', dfdrpr: '', dfdrcn: 'in', ddrlst: '087hostname',
  });
  const down = await download();
  assert.doesNotMatch(down.text, /the link's/);
  assert.equal(down.headers.get('content-disposition'), null);
  assert.match(down.text, /<CENTER>Error in opening file<\/CENTER>/);
  const inside = await view(eve, { dfdrttp: '2', dfdrtpa: 'DropR', dfdrcn: 'in' });
  assert.deepEqual(codes(inside.text), []);
  assert.deepEqual(codes((await view(eve)).text), []);

  // The folder itself, back in its place, is offered and sent from.
  fs.unlinkSync(path.join(drop, 'in'));
  fs.renameSync(path.join(drop, 'in.real'), path.join(drop, 'in'));
  assert.deepEqual(codes((await view(eve)).text), ['024DropR|in']);
  assert.equal((await download()).text, 'the share\'s');
});
