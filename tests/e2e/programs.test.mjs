// The real programs in the served set-up: each starts, finds its
// installation through the pointer file and answers; the built-in
// administrator logs on with the password of the first set-up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { once } from 'node:events';
import net from 'node:net';
import { startQuorvel, PROGRAMS } from './lib/quorvel.mjs';

let qv;

before(async () => {
  qv = await startQuorvel();
});
after(async () => {
  await qv?.stop();
});

test('every program answers a GET without a server error', async () => {
  for (const name of PROGRAMS) {
    const res = await qv.get(`${name}?lng=eng`);
    assert.ok(res.status < 500, `${name}: ${res.status}\n${qv.errorLog()}`);
  }
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header|error while loading shared libraries/);
});

test('the entry page reads the set-up\'s main configuration and offers the built-in administrator\'s logon', async () => {
  const res = await qv.get('qv.exe');
  assert.equal(res.status, 200);
  assert.doesNotMatch(res.text, /QVERR/);
  assert.match(res.text, /qvlogon\.exe\?fcb=2&(amp;)?lng=eng/);
  assert.match(res.text, /qvlogon\.exe\?fcb=3&(amp;)?lng=eng/);
});

test('the built-in administrator logs on with the password of the first set-up', async () => {
  const logon = (pw) => qv.post('qvlogon.exe', { fcb: '7', ui: '1', pw, lng: 'eng', uuc: '0', null: 'Login' });
  const ok = await logon(qv.adminPassword);
  assert.equal(ok.status, 200);
  assert.match(ok.text, /top\.to_settings\(top\.document\.fmSettings, '/);
  const wrong = await logon(`${qv.adminPassword}x`);
  assert.match(wrong.text, /Password is incorrect/);
  assert.doesNotMatch(wrong.text, /to_settings\(top/);
});

test('a FIFO planted as a language library or an account file holds no program up', async () => {
  const library = path.join(qv.installDir, 'rsc', 'qvfifo.dll');
  const account = path.join(qv.installDir, 'cfg', 'user', 'user', 'fifo.cfg');
  const planted = [library, account];
  for (const p of planted) execFileSync('mkfifo', [p]);
  try {
    // Apache would wait two minutes for a program stuck on the FIFO: an
    // answer within one minute (room for a loaded machine) is no such wait.
    const entry = await qv.get('qv.exe?lng=fifo', { signal: AbortSignal.timeout(60000) });
    assert.equal(entry.status, 200);
    assert.doesNotMatch(entry.text, /QVERR/);
    const logon = await qv.post('qvlogon.exe', { fcb: '10', ui: 'fifo', pw: 'x', lng: 'eng', uuc: '0', null: 'Login' },
      { signal: AbortSignal.timeout(60000) });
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

// The process id of a running program of this installation that holds a
// file open in the folder (named or not), or null.
function holderIn(programPath, folder) {
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      if (fs.readlinkSync(`/proc/${pid}/exe`) !== programPath) continue;
      for (const fd of fs.readdirSync(`/proc/${pid}/fd`)) {
        if (fs.readlinkSync(`/proc/${pid}/fd/${fd}`).startsWith(`${folder}/`)) return Number(pid);
      }
    } catch { /* gone, or not ours to look at */ }
  }
  return null;
}

async function waitFor(probe, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const v = probe();
    if (v || Date.now() > end) return v;
    await new Promise((r) => setTimeout(r, 20));
  }
}

test('an upload whose program is ended halfway leaves nothing in the temporary folder', async () => {
  const qvtmp = fs.realpathSync(path.join(qv.installDir, 'qvtmp'));
  const program = fs.realpathSync(path.join(qv.scriptsDir, 'qvfile.exe'));
  const boundary = '----qvcutoff';
  const socket = net.connect(qv.port, '127.0.0.1');
  socket.on('error', () => { /* the server may close first */ });
  await once(socket, 'connect');
  // Anyone may send a body: it is read before the session is checked.
  socket.write(`POST /cgi-bin/qv/qvfile.exe HTTP/1.1\r\nHost: 127.0.0.1\r\n`
    + `Content-Type: multipart/form-data; boundary=${boundary}\r\nContent-Length: ${8 * 1024 * 1024}\r\n\r\n`
    + `--${boundary}\r\nContent-Disposition: form-data; name="up"; filename="big.bin"\r\n`
    + 'Content-Type: application/octet-stream\r\n\r\n');
  socket.write(Buffer.alloc(1024 * 1024, 0x61));
  const pid = await waitFor(() => holderIn(program, qvtmp), 120000);
  try {
    assert.ok(pid, 'the program writes the upload');
    // The web server ends the program of a client that went away.
    process.kill(pid, 'SIGKILL');
    await waitFor(() => !fs.existsSync(`/proc/${pid}`), 60000);
  } finally {
    socket.destroy();
  }
  assert.deepEqual(fs.readdirSync(qvtmp), []);
});
