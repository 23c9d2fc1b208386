// Through Apache: one account per home folder (an id that names the same
// entry as another, in either order, is refused and a delete never takes
// another account's files, nor a folder that holds earlier home folders),
// a home folder that is a link reaches nothing, and an ordinary day
// (logons, the file manager, first saves of records) leaves the logs
// without error lines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let homes;

const handToServer = (target) => {
  if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', target]);
};

before(async () => {
  qv = await startQuorvel();
  homes = path.join(qv.sharesDir, 'homes');
  fs.mkdirSync(path.join(qv.sharesDir, 'pub'), { recursive: true });
  fs.mkdirSync(homes, { recursive: true });
  handToServer(qv.sharesDir);
  qv.updateMain({ 1: '1', 2: '1', 12: qv.winPath(homes) });
});
after(async () => {
  await qv?.stop();
});

const admin = (fcb, more = {}) => qv.post('qvcfg.exe', { ...qv.session('1', '0', fcb), ...more });

// The message cell of a configuration page.
const message = (text) => /<TD HEIGHT="13PX" VALIGN="BOTTOM"><FONT [^>]*COLOR: #([0-9A-F]{6});">&nbsp;(?:<BLINK>)?(.*?)(?:<\/BLINK>)?<\/FONT><\/TD>/
  .exec(text)?.slice(1) ?? [];

const newUser = (id, more = {}) => admin('69', { cuid: id, cupwnw: 'secret1', cupwcf: 'secret1', cuct: '2', ...more });

function logLines() {
  const dir = path.join(qv.installDir, 'log');
  if (!fs.existsSync(dir)) return [];
  return fs.readdirSync(dir).flatMap((f) => fs.readFileSync(path.join(dir, f), 'latin1').split(/\r?\n/)
    .filter((l) => l.trim()).map((l) => `${f}: ${l}`));
}
function clearLogs() {
  const dir = path.join(qv.installDir, 'log');
  if (fs.existsSync(dir)) for (const f of fs.readdirSync(dir)) fs.rmSync(path.join(dir, f));
}

test('an id that names the same home folder as another account is refused, in both orders', async () => {
  // "n." first, as an installation made before the rule may hold it.
  qv.addAccount({ type: 'user', id: 'n.', password: 'secret1', home: '1' });
  fs.mkdirSync(path.join(homes, 'n'), { recursive: true });
  fs.writeFileSync(path.join(homes, 'n', 'planted.txt'), 'n keeps this');
  handToServer(homes);
  let res = await newUser('n', { cuhf: '1' });
  assert.deepEqual(message(res.text), ['FF0000', 'UserID is already exist']);
  res = await newUser('N', { cuhf: '1', cuct: '1' });
  assert.deepEqual(message(res.text), ['FF0000', 'UserID is already exist']);
  // And the other order: "m" stands, "m." and "m " are refused as ids.
  res = await newUser('m', { cuhf: '1' });
  assert.deepEqual(message(res.text), ['0033FF', 'The following data has been saved.']);
  for (const id of ['m.', 'M..', 'm. .']) {
    res = await newUser(id, { cuhf: '1' });
    assert.deepEqual(message(res.text), ['FF0000', 'Error #3'], id);
  }
  res = await newUser('1');
  assert.deepEqual(message(res.text), ['FF0000', 'UserID is already exist']);
  const users = fs.readdirSync(path.join(qv.installDir, 'cfg', 'user', 'user')).filter((f) => f.endsWith('.cfg'));
  assert.deepEqual(users.sort(), ['m.cfg', 'n..cfg']);
  assert.ok(!fs.existsSync(path.join(qv.installDir, 'cfg', 'user', 'admin', 'N.cfg')));

  // The old account "n." is deleted with its folder ticked: the folder is
  // the one "n" would have, and an account "n" owns it now.
  qv.addAccount({ type: 'user', id: 'n', password: 'secret1', home: '1', suspended: false });
  await admin('74', { cuct: '2', cuid: 'n.' });
  res = await admin('72', { cuct: '2', cuid: 'n.', cfdlt: '1' });
  const [colour, text] = message(res.text);
  assert.equal(colour, '0033FF', text);
  assert.match(text, /^The following data has been deleted\. Home Folder C:\\shares\\homes\\n\. was kept: it is the home folder of the account n\.$/);
  assert.equal(fs.readFileSync(path.join(homes, 'n', 'planted.txt'), 'utf8'), 'n keeps this');
  assert.ok(!fs.existsSync(path.join(qv.installDir, 'cfg', 'user', 'user', 'susp', 'n..cfg')));
});

test('a home folder that is a link shows nothing of its target', async () => {
  const secret = path.join(qv.sharesDir, 'secret');
  fs.mkdirSync(secret, { recursive: true });
  fs.writeFileSync(path.join(secret, 'target.txt'), 'not for lee');
  qv.addAccount({ type: 'user', id: 'lee', password: 'secret1', home: '1' });
  fs.symlinkSync(secret, path.join(homes, 'lee'));
  handToServer(qv.sharesDir);
  const s = qv.session('lee', '2', '13');
  const home = { dfdrttp: '00', dfdrtpa: 'qvuhm', dfdrpr: '', dfdrcn: 'Home' };
  const query = (fields) => new URLSearchParams(fields).toString();
  const origin = await qv.get(`qvdir.exe?${query({ ...s, dfdrttp: '', dfdrtpa: '', dfdrpr: '', dfdrcn: '' })}`);
  assert.equal(origin.status, 200);
  assert.doesNotMatch(origin.text, /qvuhm/, 'the home folder is not offered');
  const listing = await qv.get(`qvdir.exe?${query({ ...s, ...home })}`);
  assert.doesNotMatch(listing.text, /target\.txt/);
  const down = await qv.post('qvfile.exe', { ...qv.session('lee', '2', '86'), ...home, ddrlst: '087target.txt' });
  assert.equal(down.headers.get('content-disposition'), null);
  assert.doesNotMatch(down.text, /not for lee/);
  const inside = await qv.get(`qvdir.exe?${query({ ...s, dfdrttp: '00', dfdrtpa: 'qvuhm', dfdrpr: 'Home', dfdrcn: '.' })}`);
  assert.doesNotMatch(inside.text, /target\.txt/);
  // A real home folder in its place is reached.
  fs.rmSync(path.join(homes, 'lee'));
  fs.mkdirSync(path.join(homes, 'lee'));
  fs.writeFileSync(path.join(homes, 'lee', 'own.txt'), 'lee');
  handToServer(homes);
  const own = await qv.get(`qvdir.exe?${query({ ...s, ...home })}`);
  assert.match(own.text, /own\.txt/);
});

test('a delete after the User Home Folder moved up a level keeps the earlier home folders', async () => {
  // Home folders below C:\shares\old\homes, then the User Home Folder saved
  // as C:\shares\old: a new account "homes" gets the earlier one as its own.
  const top = path.join(qv.sharesDir, 'old');
  const earlier = path.join(top, 'homes');
  fs.mkdirSync(earlier, { recursive: true });
  handToServer(top);
  qv.updateMain({ 12: qv.winPath(earlier) });
  let res = await newUser('u1', { cuhf: '1' });
  assert.deepEqual(message(res.text), ['0033FF', 'The following data has been saved.']);
  fs.writeFileSync(path.join(earlier, 'u1', 'cv.txt'), "u1's");
  // An administrator, suspended, whose id Windows takes for the folder "u2".
  qv.addAccount({ type: 'admin', id: 'U2.', password: 'secret1', home: '1', suspended: true });
  fs.mkdirSync(path.join(earlier, 'u2', 'deep'), { recursive: true });
  fs.writeFileSync(path.join(earlier, 'u2', 'deep', 'plan.txt'), "U2.'s");
  handToServer(top);
  res = await admin('58', { cfpthnm: qv.winPath(top) });
  assert.deepEqual(message(res.text), ['0033FF', 'The following data has been saved.']);

  const w = qv.winPath(earlier);
  res = await newUser('homes', { cuhf: '1' });
  assert.deepEqual(message(res.text), ['0033FF', `The following data has been saved. Home Folder ${w} existed already.`]);
  await admin('74', { cuct: '2', cuid: 'homes' });
  assert.match((await admin('73', { sui: '2homes' })).text, /NAME="fcb" VALUE="72"/);
  res = await admin('72', { cuct: '2', cuid: 'homes', cfdlt: '1' });
  assert.deepEqual(message(res.text), ['0033FF', 'The following data has been deleted.' +
    ` Home Folder ${w} was kept: it holds the earlier home folder ${w}\\U2. of the account U2..` +
    ` Home Folder ${w} was kept: it holds the earlier home folder ${w}\\u1 of the account u1.`]);
  assert.equal(fs.readFileSync(path.join(earlier, 'u1', 'cv.txt'), 'utf8'), "u1's");
  assert.equal(fs.readFileSync(path.join(earlier, 'u2', 'deep', 'plan.txt'), 'utf8'), "U2.'s");
  const cfg = (...p) => path.join(qv.installDir, 'cfg', 'user', ...p);
  assert.ok(!fs.existsSync(cfg('user', 'susp', 'homes.cfg')));
  assert.ok(fs.existsSync(cfg('user', 'u1.cfg')));
  assert.ok(fs.existsSync(cfg('admin', 'susp', 'U2..cfg')));
  qv.updateMain({ 12: qv.winPath(homes) });
});

// Logs on through the logon program and posts the hand-off to the file
// manager, then loads the folder view it frames.
async function logonAndBrowse(fields) {
  const res = await qv.post('qvlogon.exe', { lng: 'eng', uuc: '0', ...fields });
  assert.equal(res.status, 200);
  const m = /top\.to_(?:files|settings)\(top\.document\.fm\w+, '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)'\)/
    .exec(res.text);
  assert.ok(m, res.text);
  const [, ui, ut, fcb, pts, lf] = m;
  const page = await qv.post(fcb === '14' ? 'qvcfg.exe' : 'qvfile.exe', { ui, ut, fcb, pts, lf, lng: 'eng', uuc: '0' });
  assert.equal(page.status, 200, page.location);
  const frame = /<IFRAME SRC="(qvdir\.exe\?[^"]*)"/.exec(page.text)?.[1];
  if (frame) assert.equal((await qv.get(frame.replaceAll('&amp;', '&'))).status, 200);
  const script = /<SCRIPT LANGUAGE="JavaScript" SRC="(qvjs\.exe\?[^"]*)"/.exec(page.text)?.[1];
  if (script) assert.equal((await qv.get(script.replaceAll('&amp;', '&'))).status, 200);
}

test('logons and first saves leave the logs without error lines', async () => {
  qv.addRoot('pub', path.join(qv.sharesDir, 'pub'));
  qv.addPermission('docs', { root: 'pub' });
  qv.addAccount({ type: 'user', id: 'ann', password: 'ann-pw1', home: '1' });
  qv.addAccount({ type: 'admin', id: 'boss', password: 'boss-pw1' });
  fs.mkdirSync(path.join(homes, 'ann'), { recursive: true });
  handToServer(homes);
  clearLogs();
  await logonAndBrowse({ fcb: '8', ui: 'ann', pw: 'ann-pw1' });
  await logonAndBrowse({ fcb: '10', ui: 'ann', pw: 'ann-pw1' });
  await logonAndBrowse({ fcb: '8', ui: 'boss', pw: 'boss-pw1' });
  await logonAndBrowse({ fcb: '7', ui: '1', pw: qv.adminPassword });
  // First saves: a new account, its first change (the first backup), a new
  // permission (its root's first backup), the first anonymous folder.
  const saved = ['0033FF', 'The following data has been saved.'];
  assert.deepEqual(message((await newUser('kim', { cuhf: '1', calispms0: 'docs' })).text), saved);
  assert.deepEqual(message((await admin('70', { cuct: '2', cuid: 'kim', cufn: 'Kim' })).text), saved);
  assert.deepEqual(message((await admin('64', { calispms: 'more', calisrt: 'pub', crrd: '1' })).text), saved);
  assert.deepEqual(message((await admin('78', { calisrt: 'pub', crrd: '1' })).text), saved);
  await logonAndBrowse({ fcb: '10', ui: 'kim', pw: 'secret1' });
  assert.deepEqual(logLines(), []);
});
