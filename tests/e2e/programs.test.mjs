// The real programs in the served set-up: each starts, finds its
// installation through the pointer file and answers; the built-in
// administrator logs on with the password of the first set-up. Each test
// waits for its program to be built.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startQuorvel, binDir } from './lib/quorvel.mjs';

const PROGRAMS = ['qv.exe', 'qvabout.exe', 'qvcfg.exe', 'qvclpbd.exe', 'qvdir.exe', 'qvfile.exe',
  'qvhlp.exe', 'qvimg.exe', 'qvjs.exe', 'qvlogon.exe', 'qvwlcm.exe'];
const built = (name) => fs.existsSync(path.join(binDir, name));
let qv;

before(async () => {
  qv = await startQuorvel();
});
after(async () => {
  await qv?.stop();
});

test('every program answers a GET without a server error', async (t) => {
  const present = PROGRAMS.filter(built);
  if (!present.length) {
    t.skip('no program is built yet');
    return;
  }
  for (const name of present) {
    const res = await qv.get(`${name}?lng=eng`);
    assert.ok(res.status < 500, `${name}: ${res.status}\n${qv.errorLog()}`);
  }
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header|error while loading shared libraries/);
});

test('the entry page reads the set-up\'s main configuration and offers the built-in administrator\'s logon', async (t) => {
  if (!built('qv.exe')) {
    t.skip('qv.exe is not built yet');
    return;
  }
  const res = await qv.get('qv.exe');
  assert.equal(res.status, 200);
  assert.doesNotMatch(res.text, /QVERR/);
  assert.match(res.text, /qvlogon\.exe\?fcb=2&(amp;)?lng=eng/);
  assert.match(res.text, /qvlogon\.exe\?fcb=3&(amp;)?lng=eng/);
});

test('the built-in administrator logs on with the password of the first set-up', async (t) => {
  if (!built('qvlogon.exe')) {
    t.skip('qvlogon.exe is not built yet');
    return;
  }
  const logon = (pw) => qv.post('qvlogon.exe', { fcb: '7', ui: '1', pw, lng: 'eng', uuc: '0', null: 'Login' });
  const ok = await logon(qv.adminPassword);
  assert.equal(ok.status, 200);
  assert.match(ok.text, /top\.to_settings\(top\.document\.fmSettings, '/);
  const wrong = await logon(`${qv.adminPassword}x`);
  assert.match(wrong.text, /Password is incorrect/);
  assert.doesNotMatch(wrong.text, /to_settings\(top/);
});

test('a FIFO planted as a language library or an account file holds no program up', async (t) => {
  if (!built('qv.exe') || !built('qvlogon.exe')) {
    t.skip('qv.exe or qvlogon.exe is not built yet');
    return;
  }
  const library = path.join(qv.installDir, 'rsc', 'qvfifo.dll');
  const account = path.join(qv.installDir, 'cfg', 'user', 'user', 'fifo.cfg');
  const planted = [library, account];
  for (const p of planted) execFileSync('mkfifo', [p]);
  try {
    // Apache would wait two minutes for a program stuck on the FIFO.
    const entry = await qv.get('qv.exe?lng=fifo', { signal: AbortSignal.timeout(15000) });
    assert.equal(entry.status, 200);
    assert.doesNotMatch(entry.text, /QVERR/);
    const logon = await qv.post('qvlogon.exe', { fcb: '10', ui: 'fifo', pw: 'x', lng: 'eng', uuc: '0', null: 'Login' },
      { signal: AbortSignal.timeout(15000) });
    assert.equal(logon.status, 200);
    assert.doesNotMatch(logon.text, /to_files\(top/);
  } finally {
    for (const p of planted) {
      // Opening a FIFO for reading and writing never waits, and lets go of
      // any program that is stuck opening it.
      fs.closeSync(fs.openSync(p, fs.constants.O_RDWR | fs.constants.O_NONBLOCK));
      fs.rmSync(p);
    }
  }
});
