// The configuration program through Apache: a GET goes back to the entry
// page, each account type is refused the ids outside its groups and gets
// its own first page, the built-in administrator's summary counts what
// the installation holds, and a save does not wait for ever on a stalled
// holder of the configuration lock.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { startQuorvel, readCfg } from './lib/quorvel.mjs';

let qv;

before(async () => {
  qv = await startQuorvel();
  qv.updateMain({ 1: '1', 2: '1' });
  qv.addRoot('pub', qv.sharesDir, { uses: ['docs'] });
  qv.addPermission('docs', { root: 'pub', users: ['ann'] });
  qv.addAccount({ type: 'user', id: 'ann', password: 'ann-pw1', permissions: ['docs'] });
  qv.addAccount({ type: 'admin', id: 'boss', password: 'boss-pw1' });
  qv.addAccount({ type: 'admin', id: 'gone', password: 'gone-pw1', suspended: true });
});
after(async () => {
  await qv?.stop();
});

const session = (ui, ut, fcb) => qv.session(ui, ut, fcb);

const ACCOUNTS = { 0: '1', 1: 'boss', 2: 'ann' };

test('a GET of the configuration program goes to the entry page', async () => {
  const res = await qv.get('qvcfg.exe?fcb=14&ut=0&ui=1');
  assert.equal(res.status, 302);
  assert.equal(res.location, 'qv.exe?refn=10007');
});

test('each account type is refused the ids outside its groups', async () => {
  const refused = { 0: ['27', '31', '39', '45', '49', '81'], 1: ['24', '28', '57', '82'], 2: ['20', '59', '69', '56'] };
  for (const [ut, ids] of Object.entries(refused)) {
    for (const id of ids) {
      const res = await qv.post('qvcfg.exe', session(ACCOUNTS[ut], ut, id));
      assert.equal(res.status, 302, `type ${ut} id ${id}`);
      assert.equal(res.location, 'qv.exe?refn=10012', `type ${ut} id ${id}`);
    }
  }
});

test('the settings entry shows the summary or the profile of each type', async () => {
  const first = { 0: 'Configuaration Summary', 1: 'Configuaration Summary', 2: 'My Profile Summary' };
  for (const ut of ['0', '1', '2']) {
    const res = await qv.post('qvcfg.exe', session(ACCOUNTS[ut], ut, '14'));
    assert.equal(res.status, 200, qv.errorLog());
    assert.match(res.headers.get('content-type'), /^text\/html; charset=ISO-8859-1$/);
    assert.ok(res.text.includes(`&nbsp;${first[ut]}</FONT>`), `type ${ut}`);
    assert.match(res.text, /<SCRIPT LANGUAGE="JavaScript" SRC="qvjs\.exe\?pts=[^"]*&fcb=104&[^"]*&ecc=3"><\/SCRIPT>/);
  }
  const summary = await qv.post('qvcfg.exe', session('1', '0', '20'));
  const value = (caption) => new RegExp(`>${caption}</FONT></TD>\\r\\n[^\\r]*\\r\\n +<TD WIDTH="240PX"><FONT[^>]*>([^<]*)</FONT>`)
    .exec(summary.text)?.[1];
  assert.equal(value('Administrator'), '1', 'the suspended administrator is not counted');
  assert.equal(value('User'), '1');
  assert.equal(value('Root'), '1');
  assert.equal(value('Permission'), '1');
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header/);
});

// Every file below a folder, by relative path, with its bytes.
function tree(folder, rel = '') {
  const out = {};
  for (const e of fs.readdirSync(path.join(folder, rel), { withFileTypes: true })) {
    const p = path.join(rel, e.name);
    if (e.isDirectory()) Object.assign(out, tree(folder, p));
    else out[p] = fs.readFileSync(path.join(folder, p)).toString('hex');
  }
  return out;
}

test('a save gives up on a configuration lock a stalled holder keeps, says so and changes nothing', async (t) => {
  const newPermission = (alias) => qv.post('qvcfg.exe',
    { ...session('1', '0', '64'), calispms: alias, calisrt: 'pub', cfpthnm: '', crrd: '1' });
  // The first save makes the lock file as the web server's user.
  let res = await newPermission('first');
  assert.ok(res.text.includes('The following data has been saved.'), 'saved');

  const cfg = path.join(qv.installDir, 'cfg');
  const lockFile = path.join(cfg, 'qvcfg.lck');
  // It says "held" once it has the lock.
  const holder = spawn('flock', ['-o', lockFile, '-c', 'echo held && exec sleep 60'], { stdio: ['ignore', 'pipe', 'ignore'] });
  t.after(() => holder.kill('SIGKILL'));
  await new Promise((resolve) => {
    holder.stdout.once('data', resolve);
    holder.once('exit', resolve);
  });
  holder.stdout.destroy();
  const held = () => spawnSync('flock', ['-n', lockFile, 'true']).status !== 0;
  assert.ok(held(), 'the test holds the lock');

  const before = tree(cfg);
  const t0 = Date.now();
  res = await newPermission('second');
  const ms = Date.now() - t0;
  assert.equal(res.status, 200);
  assert.ok(res.text.includes('Failed to save the changes'), 'refused');
  // Well before the holder lets go (60 s), however loaded the machine.
  assert.ok(ms >= 3900 && ms < 30000, `answered after ${ms} ms`);
  assert.deepEqual(tree(cfg), before, 'nothing changed');

  // The holder (flock itself, -o) goes, and its lock with it.
  holder.kill('SIGKILL');
  await new Promise((r) => holder.once('exit', r));
  res = await newPermission('second');
  assert.ok(res.text.includes('The following data has been saved.'), 'saved');
  assert.deepEqual(readCfg(path.join(cfg, 'root', 'pub.cfg')).rows, ['docs', 'first', 'second']);
});

// A new permission and its root's list land together or not at all: while
// the web server's user cannot write into the roots' folder, the post
// stores nothing (before, the permission's file stayed, unlisted, and its
// alias was taken for good); the same post goes through once it can.
test('a new permission whose root cannot be written stores nothing, and goes through once it can', async () => {
  const cfg = path.join(qv.installDir, 'cfg');
  const roots = path.join(cfg, 'root');
  const post = { ...session('1', '0', '64'), calispms: 'held', calisrt: 'pub', cfpthnm: '', crrd: '1' };
  const mode = fs.statSync(roots).mode & 0o7777;
  // The lock's file is made by the first save, whichever it is.
  const records = () => Object.fromEntries(Object.entries(tree(cfg)).filter(([p]) => p !== 'qvcfg.lck'));
  const before = records();
  fs.chmodSync(roots, 0o555);
  let res;
  try {
    res = await qv.post('qvcfg.exe', post);
  } finally {
    fs.chmodSync(roots, mode);
  }
  assert.equal(res.status, 200, qv.errorLog());
  assert.ok(res.text.includes('Failed to save this record'), 'refused');
  assert.deepEqual(records(), before, 'nothing stored');

  res = await qv.post('qvcfg.exe', post);
  assert.ok(res.text.includes('The following data has been saved.'), 'saved');
  assert.ok(readCfg(path.join(roots, 'pub.cfg')).rows.includes('held'));
  assert.ok(fs.existsSync(path.join(cfg, 'perm', 'held.cfg')));
});
