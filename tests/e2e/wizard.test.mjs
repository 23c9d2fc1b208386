// The installation package and the wizard's actions through Apache: the
// package installed into a serve root and deployed with New answers with
// its entry page, a logon and a file manager page; Backup, the package
// installed again over the root, and Upgrade bring back the settings and
// the built-in administrator's password; installing the package again
// keeps every configuration file (content, owner, mode) and a later Upgrade
// merges a property the newer package adds; Delete takes the site away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { startQuorvel, runLayout, readCfg, buildDir, deliverables } from './lib/quorvel.mjs';

let qv;

before(async () => {
  qv = await startQuorvel({ adminPassword: 'first-Pass9' });
});
after(async () => {
  await qv?.stop();
});

const logon = (fields) => qv.post('qvlogon.exe', { lng: 'eng', uuc: '0', ...fields });
const handOff = (text) => /top\.(to_\w+)\(top\.document\.(\w+), '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)'\)/.exec(text);

test('the package is laid out as the wizard expects it', () => {
  const inst = qv.installDir;
  for (const p of ['bin/qvi/qvi.cfg', 'web-root/qv/index.html', 'web-root/index.html',
    'web-root/images/qvimg/qvlogo80x160.gif', 'hlp/eng/qvhentryeng.html', 'msg/qvwlcm.html', 'doc/cdoc/qvgocfg.html']) {
    assert.ok(fs.statSync(path.join(inst, p)).isFile(), p);
  }
  for (const p of ['cfg/original', 'cfg/user/admin/susp/backup', 'cfg/user/user/susp/backup', 'cfg/root/backup',
    'cfg/perm/backup', 'cstm/cimg', 'cstm/cmsg', 'log', 'qvtmp']) {
    assert.ok(fs.statSync(path.join(inst, p)).isDirectory(), p);
  }
  // Every deliverable is in the package; the programs and their libraries
  // are deployed, the programs runnable and the libraries not.
  for (const name of [...deliverables.program, ...deliverables.library, ...deliverables.desktop]) {
    assert.ok(fs.statSync(path.join(inst, 'bin', name)).isFile(), name);
  }
  for (const name of deliverables.language) assert.ok(fs.statSync(path.join(inst, 'rsc', name)).isFile(), name);
  for (const name of deliverables.program) assert.ok(fs.statSync(path.join(qv.scriptsDir, name)).mode & 0o100, name);
  for (const name of deliverables.library) {
    assert.equal(fs.statSync(path.join(qv.scriptsDir, name)).mode & 0o111, 0, name);
  }
  assert.equal(fs.statSync(path.join(qv.scriptsDir, 'qvi', 'qvi.cfg')).mode & 0o111, 0);
  // The records file names the deployed site.
  const records = readCfg(path.join(inst, 'bin', 'qvi', 'qvi.cfg'));
  assert.deepEqual(records.rows.slice(0, 5), ['C:\\htdocs\\', 'C:\\cgi-bin\\', 'C:\\qvinst\\', '1', '1']);
});

test('the deployed site answers: entry page, logon, file manager', async (t) => {
  assert.equal((await qv.get('/qv/')).status, 200);
  const entry = await qv.get('qv.exe?lng=eng');
  assert.equal(entry.status, 200, qv.errorLog());
  const admin = handOff((await logon({ fcb: '7', ui: '1', pw: 'first-Pass9' })).text);
  assert.equal(admin?.[1], 'to_settings');
  qv.shareWithUser('Docs', 'docs', { id: 'alice', password: 'secret99' });
  const m = handOff((await logon({ fcb: '10', ui: 'alice', pw: 'secret99' })).text);
  assert.ok(m, 'alice is handed to the file manager');
  const [, , , ui, ut, fcb, pts, lf] = m;
  const page = await qv.post('qvfile.exe', { ui, ut, fcb, pts, lf, lng: 'eng', uuc: '0' });
  assert.equal(page.status, 200, qv.errorLog());
  assert.match(page.text, /NAME="frmUpload"/);
});

test('Backup, the package installed again and Upgrade keep the settings and the password', async () => {
  qv.updateMain({ 3: '1', 10: '25' });
  const mainFile = path.join(qv.installDir, 'cfg', 'general', 'quorvel.cfg');
  const adminFile = path.join(qv.installDir, 'cfg', 'user', 'dadmin', 'qvadm.cfg');
  const admin = fs.readFileSync(adminFile);
  // The layout of a later run: Backup, cmake --install over the root,
  // Upgrade, then Modify.
  const res = runLayout(qv.root, { QUORVEL_ADMIN_PASSWORD: 'not-used-9' });
  assert.equal(res.status, 0, res.stderr);
  assert.ok(fs.existsSync(path.join(qv.installDir, 'cfg', 'original', 'quorvel.bak')));
  const main = readCfg(mainFile);
  assert.equal(main.properties[3], '1');
  assert.equal(main.properties[10], '25');
  assert.deepEqual(fs.readFileSync(adminFile), admin);
  const again = handOff((await logon({ fcb: '7', ui: '1', pw: 'first-Pass9' })).text);
  assert.equal(again?.[1], 'to_settings');
  assert.equal(handOff((await logon({ fcb: '7', ui: '1', pw: 'not-used-9' })).text), null);
});

test('installing the package again keeps each configuration file, and Upgrade merges what it adds', async () => {
  const files = ['cfg/general/quorvel.cfg', 'cfg/user/dadmin/qvadm.cfg', 'cfg/user/anony/qvan.cfg'];
  const native = (f) => path.join(qv.installDir, ...f.split('/'));
  // Settings and the built-in administrator's password changed; the files
  // belong to the web server's user (when we are root), readable by it alone.
  qv.updateMain({ 3: '1', 10: '30' });
  qv.writeCfg('cfg\\user\\dadmin', 'qvadm', 1002, ['0', qv.passwordEntry('changed-Pass7'), '20250101', 'eng']);
  const state = () => Object.fromEntries(files.map((f) => {
    const st = fs.statSync(native(f));
    return [f, { content: fs.readFileSync(native(f)).toString('latin1'), uid: st.uid, gid: st.gid, mode: st.mode & 0o7777 }];
  }));
  for (const f of files) fs.chmodSync(native(f), 0o600);
  const kept = state();
  if (process.getuid() === 0) for (const f of files) assert.notEqual(kept[f].uid, 0, f);
  const install = () => execFileSync('cmake', ['--install', buildDir, '--prefix', qv.installDir], { encoding: 'utf8' });
  const setup = (...args) => execFileSync(path.join(buildDir, 'tools', 'qvsetup'), args, {
    env: { ...process.env, QUORVEL_DRIVES: `C=${qv.root}` }, encoding: 'utf8',
  });
  const logsOn = async (pw) => handOff((await logon({ fcb: '7', ui: '1', pw })).text)?.[1] === 'to_settings';

  const records = path.join(qv.installDir, 'bin', 'qvi', 'qvi.cfg');
  const recorded = fs.readFileSync(records);
  const out = install();
  assert.match(out, /Keeping: .*qvadm\.cfg/);
  assert.deepEqual(state(), kept);
  // No Backup of the site as it is: the records stay, so the wizard offers
  // no Upgrade that would bring back the older backup set.
  assert.match(out, /Keeping: .*qvi\.cfg/);
  assert.deepEqual(fs.readFileSync(records), recorded);
  assert.ok(await logsOn('changed-Pass7'));
  assert.ok(!await logsOn('first-Pass9'));

  // Backup from a version that did not have the user home folder yet,
  // install, Upgrade (and Modify): the property comes from the package.
  qv.updateMain({ 12: 'C:\\not-in-that-version' });
  assert.match(setup('backup', 'C:\\qvinst', 'C:\\htdocs', 'C:\\cgi-bin'), /Configuration backup completed/);
  // A Backup of the site as it is: the records come fresh.
  assert.match(install(), /Installing: .*qvi\.cfg/);
  // The site's file and its backup as that version wrote them: without it.
  for (const file of [native('cfg/original/quorvel.bak'), native('cfg/general/quorvel.cfg')]) {
    fs.writeFileSync(file, fs.readFileSync(file, 'latin1').replace(/112\x0F[^\r]*\r\n/, ''), 'latin1');
  }
  assert.match(setup('deploy', 'C:\\qvinst', 'C:\\htdocs', 'C:\\cgi-bin'), /Configuration completed/);
  const main = readCfg(native('cfg/general/quorvel.cfg'));
  const fresh = readCfg(native('cfg/general/quorvel.new'));
  assert.equal(main.properties[3], '1');
  assert.equal(main.properties[10], '30');
  assert.equal(main.properties[12], fresh.properties[12]);
  assert.equal(main.captions[12], '*User Home Folder');
  const after = state();
  for (const f of files) {
    assert.deepEqual({ ...after[f], content: undefined }, { ...kept[f], content: undefined }, f);
  }
  assert.equal(after['cfg/user/dadmin/qvadm.cfg'].content, kept['cfg/user/dadmin/qvadm.cfg'].content);
  assert.ok(await logsOn('changed-Pass7'));
  assert.doesNotMatch((await qv.get('qv.exe?lng=eng')).text, /QVERR/);
});

test('after Delete, the next run keeps the settings changed since the Backup; a deploy under umask 077 serves', async () => {
  const env = { ...process.env, QUORVEL_DRIVES: `C=${qv.root}` };
  const setup = (...args) => spawnSync(path.join(buildDir, 'tools', 'qvsetup'), args, { env, encoding: 'utf8' });
  const logsOn = async (pw) => handOff((await logon({ fcb: '7', ui: '1', pw })).text)?.[1] === 'to_settings';
  const mainFile = path.join(qv.installDir, 'cfg', 'general', 'quorvel.cfg');
  assert.match(setup('backup', 'C:\\qvinst', 'C:\\htdocs', 'C:\\cgi-bin').stdout, /Configuration backup completed/);
  // Changed after the Backup: Anonymous closed, a new password.
  qv.updateMain({ 3: '0' });
  qv.writeCfg('cfg\\user\\dadmin', 'qvadm', 1002, ['0', qv.passwordEntry('newest-Pass5'), '20250202', 'eng']);
  assert.match(setup('delete', 'C:\\qvinst').stdout, /Configuration completed/);
  // The serve command's next run finds no site recorded and a backup set
  // older than the site's settings: Upgrade keeps the site's and says so.
  const run = runLayout(qv.root);
  assert.match(run.stdout, /is older than the site's own settings in C:\\qvinst\\cfg\\general\\quorvel\.cfg, C:\\qvinst\\cfg\\user\\dadmin\\qvadm\.cfg, which were kept/, run.stdout + run.stderr);
  assert.equal(readCfg(mainFile).properties[3], '0');
  assert.equal((await qv.get('/qv/')).status, 200);
  assert.ok(await logsOn('newest-Pass5'));
  assert.ok(!await logsOn('changed-Pass7'));

  // A deploy (Modify) under a mask that closes everything to others: the
  // web server's user still reads every page, program and image.
  const masked = spawnSync('sh', ['-c', 'umask 077 && exec "$0" deploy "C:\\qvinst" "C:\\htdocs" "C:\\cgi-bin"',
    path.join(buildDir, 'tools', 'qvsetup')], { env, encoding: 'utf8' });
  assert.equal(masked.status, 0, masked.stdout + masked.stderr);
  for (const p of ['/qv/', '/images/qv/qvimg/qvlogo80x160.gif']) assert.equal((await qv.get(p)).status, 200, p);
  const entry = await qv.get('qv.exe?lng=eng');
  assert.equal(entry.status, 200, qv.errorLog());
  assert.doesNotMatch(entry.text, /QVERR/);
  assert.ok(await logsOn('newest-Pass5'));
});

test('Delete takes the site off the web server', async () => {
  const res = execFileSync(path.join(buildDir, 'tools', 'qvsetup'), ['delete', 'C:\\qvinst'], {
    env: { ...process.env, QUORVEL_DRIVES: `C=${qv.root}` }, encoding: 'utf8',
  });
  assert.match(res, /Configuration completed/);
  // Gone: the scripts folder's programs (what is not there is refused as
  // the rest of that folder is) and the /qv pages.
  assert.ok([403, 404].includes((await qv.get('qv.exe?lng=eng')).status));
  assert.equal((await qv.get('/qv/')).status, 404);
  assert.ok(!fs.existsSync(qv.scriptsDir));
  assert.equal(readCfg(path.join(qv.installDir, 'bin', 'qvi', 'qvi.cfg')).header[3], '0');
  // What the installation holds stays.
  assert.ok(fs.existsSync(path.join(qv.installDir, 'cfg', 'user', 'user', 'alice.cfg')));
});
