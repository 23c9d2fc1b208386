// The local installation that the serve command lays out: folders, the
// first set-up (main configuration, built-in administrator, pointer file),
// and a second run that keeps what is there.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { runLayout, readCfg, deliverables } from './lib/quorvel.mjs';

const runningAsRoot = process.getuid() === 0;
let tmp;

before(() => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-layout-'));
  fs.chmodSync(tmp, 0o755);
});
after(() => {
  fs.rmSync(tmp, { recursive: true, force: true });
});

const md5 = (text) => crypto.createHash('md5').update(Buffer.from(text, 'latin1')).digest('hex');

// Every file under a folder, as paths.
function filesUnder(folder) {
  return fs.readdirSync(folder, { recursive: true, withFileTypes: true })
    .filter((e) => e.isFile())
    .map((e) => path.join(e.parentPath ?? e.path, e.name));
}

// Without QUORVEL_ADMIN_PASSWORD (undefined values are left out).
function layoutWithoutPassword(root) {
  return runLayout(root, { QUORVEL_ADMIN_PASSWORD: undefined });
}

test('the first set-up makes every folder, the configuration and the pointer file', () => {
  const root = path.join(tmp, 'fresh');
  const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'open sesam' });
  assert.equal(res.status, 0, res.stderr);
  const inst = path.join(root, 'qvinst');
  for (const folder of [
    'cfg/general/backup', 'cfg/user/dadmin/backup', 'cfg/user/admin/backup', 'cfg/user/admin/susp',
    'cfg/user/user/backup', 'cfg/user/user/susp', 'cfg/user/anony/backup', 'cfg/root/backup',
    'cfg/perm/backup', 'log', 'qvtmp', 'rsc', 'msg', 'hlp', 'cstm/cimg', 'cstm/cmsg',
  ]) {
    assert.ok(fs.statSync(path.join(inst, folder)).isDirectory(), folder);
  }
  for (const name of deliverables.language) assert.ok(fs.existsSync(path.join(inst, 'rsc', name)), name);
  for (const name of [...deliverables.program, ...deliverables.library]) {
    assert.ok(fs.existsSync(path.join(root, 'cgi-bin', 'qv', name)), name);
  }

  const main = readCfg(path.join(inst, 'cfg', 'general', 'quorvel.cfg'));
  assert.deepEqual(main.header.slice(0, 4), ['1001', '1.3.0', '13', '0']);
  assert.equal(main.captions[0], '*Default Administrator');
  assert.deepEqual(main.properties.slice(0, 5), ['1', '1', '1', '0', 'eng']);
  assert.equal(main.properties[10], '60');

  const admin = readCfg(path.join(inst, 'cfg', 'user', 'dadmin', 'qvadm.cfg'));
  assert.deepEqual(admin.header.slice(0, 4), ['1002', '1.3.0', '4', '0']);
  assert.equal(admin.properties[0], '0');
  assert.match(admin.properties[1], /^01[0-9a-fA-F]{32}$/);
  assert.equal(admin.properties[1].slice(2).toLowerCase(), md5('open sesam'));
  assert.match(admin.properties[2], /^\d{8}$/);
  assert.equal(admin.properties[3], 'eng');

  const pointer = readCfg(path.join(root, 'cgi-bin', 'qv', 'qvi', 'qvi.cfg'));
  assert.deepEqual(pointer.header.slice(0, 4), ['1008', '1.3.0', '1', '1']);
  assert.equal(pointer.captions[0], '*qvi');
  assert.equal(pointer.properties[0], 'C:\\qvinst\\');
  assert.equal(pointer.rows[0], 'C:\\htdocs\\');

  assert.doesNotMatch(res.stdout + res.stderr, /open sesam/);
  assert.equal(fs.statSync(path.join(inst, 'cfg')).mode & 0o077, 0);
  assert.equal(fs.statSync(path.join(inst, 'cfg/user/dadmin/qvadm.cfg')).mode & 0o077, 0);
  if (runningAsRoot) {
    const wwwData = Number(fs.readFileSync('/etc/passwd', 'utf8').split('\n')
      .map((l) => l.split(':')).find((f) => f[0] === 'www-data')[2]);
    for (const p of ['cfg', 'cfg/user/dadmin/qvadm.cfg', 'log', 'qvtmp']) {
      assert.equal(fs.statSync(path.join(inst, p)).uid, wwwData, p);
    }
    assert.notEqual(fs.statSync(path.join(inst, 'rsc')).uid, wwwData);
  }
});

test('a generated password is printed once and stored only as its digest', () => {
  const root = path.join(tmp, 'generated');
  const first = layoutWithoutPassword(root);
  assert.equal(first.status, 0, first.stderr);
  const m = /password (\S+)/.exec(first.stdout);
  assert.ok(m, first.stdout);
  const password = m[1];
  assert.equal(password.length, 16);

  const adminFile = path.join(root, 'qvinst', 'cfg', 'user', 'dadmin', 'qvadm.cfg');
  const admin = readCfg(adminFile);
  assert.equal(admin.properties[1].slice(2).toLowerCase(), md5(password));
  for (const file of filesUnder(root)) {
    assert.ok(!fs.readFileSync(file).includes(password), `${file} holds the password`);
  }

  const before = fs.readFileSync(adminFile);
  const second = layoutWithoutPassword(root);
  assert.equal(second.status, 0, second.stderr);
  assert.ok(!second.stdout.includes(password));
  assert.doesNotMatch(second.stdout, /password [A-Za-z0-9]{16}\b/);
  assert.deepEqual(fs.readFileSync(adminFile), before);

  // Another first set-up gets another password.
  const other = layoutWithoutPassword(path.join(tmp, 'generated2'));
  assert.notEqual(/password (\S+)/.exec(other.stdout)[1], password);
});

test('a second run keeps the configuration, the accounts and the shares', () => {
  const root = path.join(tmp, 'again');
  assert.equal(runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'first-1' }).status, 0);
  const inst = path.join(root, 'qvinst');
  const mainFile = path.join(inst, 'cfg', 'general', 'quorvel.cfg');
  const adminFile = path.join(inst, 'cfg', 'user', 'dadmin', 'qvadm.cfg');
  // Changes made through the running site.
  const main = fs.readFileSync(mainFile, 'latin1').replace('\x0F*Anonymous\x100', '\x0F*Anonymous\x101');
  fs.writeFileSync(mainFile, main, 'latin1');
  fs.writeFileSync(path.join(inst, 'cfg', 'user', 'user', 'alice.cfg'), 'account');
  fs.writeFileSync(path.join(root, 'shares', 'report.txt'), 'kept');
  fs.writeFileSync(path.join(inst, 'cstm', 'cmsg', 'wlcm.html'), 'welcome');
  fs.writeFileSync(path.join(inst, 'log', 'qv00.log'), 'log');
  const admin = fs.readFileSync(adminFile);
  // A stale program in the scripts folder is refreshed from the build.
  const program = path.join(root, 'cgi-bin', 'qv', 'wtslob.dll');
  const hasProgram = fs.existsSync(program);
  if (hasProgram) fs.writeFileSync(program, 'stale');
  fs.writeFileSync(path.join(root, 'cgi-bin', 'qv', 'qvi', 'qvi.cfg'), 'stale');

  const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'second' });
  assert.equal(res.status, 0, res.stderr);
  // Upgrade and Modify ran; the command ends with one Finish page.
  assert.equal(res.stdout.match(/Configuration completed/g)?.length, 1, res.stdout);
  // The settings come back through the upgrade's merge, byte for byte.
  assert.equal(fs.readFileSync(mainFile, 'latin1'), main);
  assert.deepEqual(fs.readFileSync(adminFile), admin);
  assert.equal(fs.readFileSync(path.join(inst, 'cfg', 'user', 'user', 'alice.cfg'), 'utf8'), 'account');
  assert.equal(fs.readFileSync(path.join(root, 'shares', 'report.txt'), 'utf8'), 'kept');
  assert.equal(fs.readFileSync(path.join(inst, 'cstm', 'cmsg', 'wlcm.html'), 'utf8'), 'welcome');
  assert.equal(fs.readFileSync(path.join(inst, 'log', 'qv00.log'), 'utf8'), 'log');
  if (hasProgram) assert.notEqual(fs.readFileSync(program, 'utf8'), 'stale');
  assert.equal(readCfg(path.join(root, 'cgi-bin', 'qv', 'qvi', 'qvi.cfg')).properties[0], 'C:\\qvinst\\');
});

test('a root laid out before the package existed keeps its settings and password', () => {
  const root = path.join(tmp, 'older');
  assert.equal(runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'older-one' }).status, 0);
  const inst = path.join(root, 'qvinst');
  // Such a root had no package: no bin folder, no records, no backup set.
  fs.rmSync(path.join(inst, 'bin'), { recursive: true });
  fs.rmSync(path.join(inst, 'cfg', 'original'), { recursive: true });
  const mainFile = path.join(inst, 'cfg', 'general', 'quorvel.cfg');
  const adminFile = path.join(inst, 'cfg', 'user', 'dadmin', 'qvadm.cfg');
  const main = fs.readFileSync(mainFile, 'latin1').replace('\x0F*Anonymous\x100', '\x0F*Anonymous\x101');
  fs.writeFileSync(mainFile, main, 'latin1');
  const admin = fs.readFileSync(adminFile);
  const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: undefined });
  assert.equal(res.status, 0, res.stderr);
  assert.doesNotMatch(res.stdout, /password/);
  assert.equal(readCfg(mainFile).properties[3], '1');
  assert.deepEqual(fs.readFileSync(adminFile), admin);
  assert.deepEqual(readCfg(path.join(inst, 'bin', 'qvi', 'qvi.cfg')).rows.slice(0, 2), ['C:\\htdocs\\', 'C:\\cgi-bin\\']);
});

test('an administrator password that the pages would not take is refused', () => {
  // The pages take 6 to 16 characters.
  for (const [i, bad] of [' lead', 'trail ', 'tab\there', 'seventeen-letters', 'abc', 'five5'].entries()) {
    const root = path.join(tmp, `bad${i}`);
    const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: bad });
    assert.notEqual(res.status, 0, bad);
    assert.match(res.stderr, /QUORVEL_ADMIN_PASSWORD/);
    assert.ok(!fs.existsSync(path.join(root, 'qvinst', 'cfg', 'user', 'dadmin', 'qvadm.cfg')));
  }
});

test('an administrator password of 16 characters, the most the logon form takes, is accepted', () => {
  const root = path.join(tmp, 'long');
  const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'sixteen-letters!' });
  assert.equal(res.status, 0, res.stderr);
  const admin = readCfg(path.join(root, 'qvinst', 'cfg', 'user', 'dadmin', 'qvadm.cfg'));
  assert.equal(admin.properties[1].slice(2).toLowerCase(), md5('sixteen-letters!'));
});

test('a serve root whose path the drive table cannot carry is refused', () => {
  const res = runLayout(path.join(tmp, 'a;b'));
  assert.notEqual(res.status, 0);
  assert.match(res.stderr, /serve root/);
});

// A first deployment that failed (a file stood where the programs folder
// goes) is done by the next run once the cause is gone: that run serves.
test('the run after a failed first deployment completes it', () => {
  const root = path.join(tmp, 'recovers');
  fs.mkdirSync(path.join(root, 'cgi-bin'), { recursive: true });
  fs.chmodSync(path.join(root, 'cgi-bin'), 0o755); // as the layout makes it, whatever the test's mask
  fs.writeFileSync(path.join(root, 'cgi-bin', 'qv'), 'in the way');
  const failed = runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'recover-1' });
  assert.equal(failed.status, 3, failed.stderr);
  fs.rmSync(path.join(root, 'cgi-bin', 'qv'));
  const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: undefined });
  assert.equal(res.status, 0, res.stderr);
  assert.equal(res.stdout.match(/Configuration completed/g)?.length, 1, res.stdout);
  for (const name of [...deliverables.program, ...deliverables.library]) {
    assert.ok(fs.existsSync(path.join(root, 'cgi-bin', 'qv', name)), name);
  }
  assert.equal(readCfg(path.join(root, 'cgi-bin', 'qv', 'qvi', 'qvi.cfg')).properties[0], 'C:\\qvinst\\');
  const admin = readCfg(path.join(root, 'qvinst', 'cfg', 'user', 'dadmin', 'qvadm.cfg'));
  assert.equal(admin.properties[1].slice(2).toLowerCase(), md5('recover-1'));
});

// A step that cannot be done fails the layout, and the message says which:
// the package that cannot be installed, or a file of the deployment that
// cannot be copied (something else stands under its name), at the first
// set-up (New) or a later one (Upgrade and Modify).
test('a step that fails fails the layout and says what failed', () => {
  for (const { name, laidOutBefore, blocked, folder, status, says } of [
    { name: 'package', blocked: 'qvinst/hlp', folder: false, status: 1,
      says: /installing the package into .*qvinst failed/ },
    { name: 'new', blocked: 'cgi-bin/qv/qvfile.exe', folder: true, status: 3,
      says: /the deployment into .* did not complete; its log says:\n.*C:\\cgi-bin\\qv\\qvfile\.exe/ },
    { name: 'modify', laidOutBefore: true, blocked: 'htdocs/qv/index.html', folder: true, status: 3,
      says: /the deployment into .* did not complete; its log says:\n(.*\n)*.*C:\\htdocs\\qv\\index\.html/ },
  ]) {
    const root = path.join(tmp, `failing-${name}`);
    if (laidOutBefore) assert.equal(runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'first-1' }).status, 0, name);
    const target = path.join(root, blocked);
    fs.rmSync(target, { force: true });
    fs.mkdirSync(path.dirname(target), { recursive: true });
    if (folder) fs.mkdirSync(path.join(target, 'in-the-way'), { recursive: true });
    else fs.writeFileSync(target, 'in the way');
    const res = runLayout(root, { QUORVEL_ADMIN_PASSWORD: 'first-1' });
    assert.equal(res.status, status, `${name}: ${res.stderr}`);
    assert.match(res.stderr, says, name);
  }
});
