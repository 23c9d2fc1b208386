// The installation package and the wizard's actions through Apache: the
// package installed into a serve root and deployed with New answers with
// its entry page, a logon and a file manager page; Backup, the package
// installed again over the root, and Upgrade bring back the settings and
// the built-in administrator's password; Delete takes the site away.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startQuorvel, runLayout, readCfg, binDir, buildDir } from './lib/quorvel.mjs';

const built = (name) => fs.existsSync(path.join(binDir, name));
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
  for (const p of ['bin/qv.exe', 'bin/qvfile.exe', 'bin/wtslob.dll', 'bin/wtmdb.dll', 'bin/qvmyqv', 'bin/qvi/qvi.cfg',
    'web-root/qv/index.html', 'web-root/index.html', 'web-root/images/qvimg/qvlogo80x160.gif',
    'rsc/qveng.dll', 'hlp/eng/qvhentryeng.html', 'msg/qvwlcm.html', 'doc/cdoc/qvgocfg.html']) {
    assert.ok(fs.statSync(path.join(inst, p)).isFile(), p);
  }
  for (const p of ['cfg/original', 'cfg/user/admin/susp/backup', 'cfg/user/user/susp/backup', 'cfg/root/backup',
    'cfg/perm/backup', 'cstm/cimg', 'cstm/cmsg', 'log', 'qvtmp']) {
    assert.ok(fs.statSync(path.join(inst, p)).isDirectory(), p);
  }
  // Every program of the build is in the package and deployed, runnable;
  // the libraries are not.
  for (const name of fs.readdirSync(binDir).filter((n) => n.endsWith('.exe'))) {
    assert.ok(fs.existsSync(path.join(inst, 'bin', name)), name);
    assert.ok(fs.statSync(path.join(qv.scriptsDir, name)).mode & 0o100, name);
  }
  assert.equal(fs.statSync(path.join(qv.scriptsDir, 'wtslob.dll')).mode & 0o111, 0);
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
  if (!built('qvfile.exe')) {
    t.skip('qvfile.exe is not built yet');
    return;
  }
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
  assert.ok(fs.existsSync(path.join(qv.installDir, 'cfg', 'user', 'user', 'alice.cfg')) || !built('qvfile.exe'));
});
