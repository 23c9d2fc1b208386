// The file manager through Apache: its page after a hand-off, a GET sent
// back to the entry page, an upload through the web server and the same
// file downloaded again byte for byte, and a user's HTML file opened under
// the headers that keep its scripts out of the site.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let docs;

before(async () => {
  qv = await startQuorvel();
  docs = path.join(qv.sharesDir, 'docs');
  fs.mkdirSync(docs, { recursive: true });
  fs.writeFileSync(path.join(docs, 'p.htm'), '<script>document.title="owned"</script>');
  if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', qv.sharesDir]);
  qv.updateMain({ 2: '1' });  // users may log on
  qv.addRoot('Docs', docs);
  qv.addPermission('DocsRW', { root: 'Docs', download: '1', upload: '1', read: '1', write: '1' });
  qv.addAccount({ type: 'user', id: 'alice', password: 'secret99', permissions: ['DocsRW'] });
});
after(async () => {
  await qv?.stop();
});

// A fresh session of alice, made with the installation's key (by the web
// server's user when we run as root, so that a key it makes stays theirs).
function session(fcb) {
  return qv.session('alice', '2', fcb);
}

const inDocs = { dfdrttp: '02', dfdrtpa: 'DocsRW', dfdrpr: '', dfdrcn: 'docs' };

test('the file manager page after the hand-off, and a GET sent to the entry page', async () => {
  const res = await qv.post('qvfile.exe', session('13'));
  assert.equal(res.status, 200, qv.errorLog());
  assert.match(res.headers.get('content-type'), /^text\/html; charset=/);
  assert.match(res.text, /<SCRIPT LANGUAGE="JavaScript" SRC="qvjs\.exe\?pts=[^"]*&fcb=104&[^"]*&ecc=4"><\/SCRIPT>/);
  assert.match(res.text, /<IFRAME SRC="qvdir\.exe\?pts=[^"]*&ui=alice&ut=2&fcb=13&lf=[a-z]+&lng=eng&uuc=0&dfdrttp=&/);
  assert.equal(res.text.match(/<INPUT TYPE="FILE" NAME="file\d+"/g).length, 15);

  const get = await qv.get('qvfile.exe?ui=alice&ut=2&fcb=13');
  assert.equal(get.status, 302);
  assert.equal(get.location, 'qv.exe?refn=10007');
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header/);
});

// Logs on through the logon program and returns the fields of the hand-off
// that the entry page posts to the file manager.
async function logon(fields) {
  const res = await qv.post('qvlogon.exe', { lng: 'eng', uuc: '0', ...fields });
  assert.equal(res.status, 200, qv.errorLog());
  const m = /top\.to_files\(top\.document\.fmFiles, '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)'\)/.exec(res.text);
  assert.ok(m, res.text);
  const [, ui, ut, fcb, pts, lf] = m;
  return { ui, ut, fcb, pts, lf, lng: 'eng', uuc: '0' };
}

test('after a logon the hand-off reaches the file manager page', async () => {
  const handOff = await logon({ fcb: '10', ui: 'alice', pw: 'secret99' });
  assert.deepEqual([handOff.ui, handOff.ut, handOff.fcb], ['alice', '2', '13']);
  const res = await qv.post('qvfile.exe', handOff);
  assert.equal(res.status, 200, `${res.location}\n${qv.errorLog()}`);
  assert.match(res.text, /NAME="frmUpload"/);
  assert.match(res.text, /<IFRAME SRC="qvdir\.exe\?pts=[^"]*&ui=alice&ut=2&fcb=13&lf=[a-z]+&/);
  // The page's forms carry a fresh session on to the next click.
  const pts = /<INPUT TYPE=HIDDEN NAME="pts" VALUE="(-?\d+)">/.exec(res.text)[1];
  const lf = /<INPUT TYPE=HIDDEN NAME="lf" VALUE="([a-z]+)">/.exec(res.text)[1];
  const next = await qv.post('qvfile.exe', { ...handOff, pts, lf, fcb: '92', ddrlst: '027DocsRW' });
  assert.equal(next.status, 200, next.location);
  assert.match(next.text, /&nbsp;\/docs<\/SPAN>/);
});

test('an upload through the web server comes back byte for byte', async () => {
  const bytes = crypto.randomBytes(65536 + 17);
  const form = new FormData();
  for (const [k, v] of Object.entries({ ...session('87'), ...inDocs })) form.append(k, v);
  form.append('file1', new Blob([bytes]), 'random.bin');
  form.append('file2', new Blob([]), '');
  const up = await fetch(qv.url('qvfile.exe'), { method: 'POST', body: form, redirect: 'manual' });
  assert.equal(up.status, 200, qv.errorLog());
  const page = await up.text();
  assert.doesNotMatch(page, /Not stored/);
  assert.deepEqual(fs.readFileSync(path.join(docs, 'random.bin')), bytes);
  assert.deepEqual(fs.readdirSync(path.join(qv.installDir, 'qvtmp')), []);

  const down = await qv.post('qvfile.exe', { ...session('86'), ...inDocs, ddrlst: '087random.bin' });
  assert.equal(down.status, 200);
  assert.equal(down.headers.get('content-disposition'), 'attachment;filename="random.bin"');
  assert.equal(down.headers.get('content-type'), 'application/x-download');
  assert.equal(down.headers.get('x-content-type-options'), 'nosniff');
  assert.equal(down.headers.get('content-security-policy'), 'sandbox');
  assert.deepEqual(down.body, bytes);
});

test('a name cut short by a NUL is refused, not taken for the part before it', async () => {
  fs.writeFileSync(path.join(docs, 'n.txt'), 'n');
  const down = await qv.post('qvfile.exe', { ...session('86'), ...inDocs, ddrlst: '087n.txt\u0000.jpg' });
  assert.equal(down.headers.get('content-disposition'), null);
  assert.match(down.text, /<CENTER>Error in opening file<\/CENTER>/);
  const ren = await qv.post('qvfile.exe', { ...session('95'), ...inDocs, ddrlst: '077n.txt', dnwnm: 'ren\u0000/../../x' });
  assert.equal(ren.status, 200);
  assert.ok(fs.existsSync(path.join(docs, 'n.txt')));
  assert.ok(!fs.existsSync(path.join(docs, 'ren')));
});

test('a user\'s HTML file opens sandboxed', async () => {
  const res = await qv.post('qvfile.exe', { ...session('92'), ...inDocs, ddrlst: '074p.htm' });
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /^text\/html/);
  assert.equal(res.headers.get('x-content-type-options'), 'nosniff');
  assert.equal(res.headers.get('content-security-policy'), 'sandbox');
  assert.equal(res.text, fs.readFileSync(path.join(docs, 'p.htm'), 'latin1'));
  // A name that leaves the folder gets the error line.
  const bad = await qv.post('qvfile.exe', { ...session('92'), ...inDocs, ddrlst: '074..\\..\\qvinst\\qvsession.key' });
  assert.match(bad.text, /Error in opening file/);
  assert.equal(bad.headers.get('content-security-policy'), null);
});

// The processes of our own installation's file manager (by the path of the
// program, which lies in this test's own folder).
function ownFileManagers() {
  const program = path.join(qv.scriptsDir, 'qvfile.exe');
  const pids = [];
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (fs.readlinkSync(`/proc/${entry}/exe`) === program) pids.push(Number(entry));
    } catch { /* gone, or not ours to read */ }
  }
  return pids;
}

test('downloads announce the file\'s length, and one cut short arrives as short', async () => {
  const big = crypto.randomBytes(48 << 20);
  fs.writeFileSync(path.join(docs, 'big.bin'), big);
  fs.writeFileSync(path.join(docs, 'len.txt'), 'line 1\r\nline 2\r\n');
  if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', docs]);

  const down = await qv.post('qvfile.exe', { ...session('86'), ...inDocs, ddrlst: '087big.bin' });
  assert.equal(down.status, 200);
  assert.equal(down.headers.get('content-length'), String(big.length));
  assert.ok(down.body.equals(big));
  for (const item of ['077len.txt', '087big.bin']) {
    const open = await qv.post('qvfile.exe', { ...session('92'), ...inDocs, ddrlst: item });
    const size = fs.statSync(path.join(docs, item.slice(3))).size;
    assert.equal(open.headers.get('content-length'), String(size), item);
    assert.equal(open.body.length, size, item);
  }

  // A download whose program is killed part-way: the client reads the
  // headers, holds back while the program is stopped, then reads on.
  const body = new URLSearchParams({ ...session('86'), ...inDocs, ddrlst: '087big.bin' }).toString();
  const result = await new Promise((resolve, reject) => {
    const req = http.request(qv.url('qvfile.exe'), {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'content-length': Buffer.byteLength(body) },
    }, async (res) => {
      res.pause();
      let killed = 0;
      for (let i = 0; i < 100 && !killed; i++) {
        for (const pid of ownFileManagers()) {
          process.kill(pid, 'SIGKILL');
          killed++;
        }
        if (!killed) await new Promise((r) => setTimeout(r, 50));
      }
      let received = 0;
      let failed = false;
      res.on('data', (d) => { received += d.length; });
      res.on('error', () => { failed = true; });
      res.on('close', () => resolve({
        killed, received, failed, complete: res.complete, length: Number(res.headers['content-length']),
      }));
      res.resume();
    });
    req.on('error', reject);
    req.end(body);
  });
  assert.ok(result.killed > 0, 'the download\'s program was found running');
  assert.equal(result.length, big.length);
  assert.ok(result.received < big.length, `${result.received} bytes arrived`);
  assert.equal(result.complete, false, 'the client sees the download as cut short');
});

// The program takes 1 MB of form data; a longer delete is cut there, just
// after "077victim" of its last item "077victimXYZ". Nothing is deleted,
// neither the ticked files before the cut nor the file the cut name
// names, and the page says so.
test('a delete whose form is cut at the program\'s limit deletes nothing and says so', async () => {
  const limit = 1024 * 1024;
  const files = { 'victim': 'nobody ticked this', 'victimXYZ': 'ticked', 'ticked.txt': 'ticked' };
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(docs, name), text);
  if (process.getuid() === 0) execFileSync('chown', ['-R', 'www-data:', docs]);
  // Items of a kind no command acts on fill the form up to the cut.
  const head = `${new URLSearchParams({ ...session('96'), ...inDocs })}&ddrlst=074ticked.txt%7C`;
  const room = limit - head.length - '077victim'.length;
  const fillers = Math.floor(room / 7) - 1;
  const body = `${head}${'099x%7C'.repeat(fillers)}099${'y'.repeat(room - 7 * fillers - 6)}%7C077victimXYZ`;
  assert.equal(body.slice(limit - 9, limit + 3), '077victimXYZ');
  const res = await qv.post('qvfile.exe', {}, { body });
  assert.equal(res.status, 200, qv.errorLog());
  assert.match(res.text, /&nbsp; Failed to save the changes<\/TD>/);
  for (const [name, text] of Object.entries(files)) {
    assert.equal(fs.readFileSync(path.join(docs, name), 'utf8'), text, name);
  }
});

// A form that runs more than a pipe buffer past the program's 1 MB limit,
// with a clipboard of 20,000 items (a page that carries it is larger than
// a pipe buffer too): Apache writes the whole body before it reads the
// answer, so a program that stopped reading at the limit and wrote its page
// would wait for Apache and Apache for it until the server's timeout
// (120 s). The answer comes at once, for the menu's page and a command
// alike; nothing of the cut form is acted on or handed on.
test('a form far past the limit with a large clipboard is answered at once', async () => {
  const limit = 1024 * 1024;
  const items = Array.from({ length: 20000 }, (_, i) => `074file${i}.txt`).join('|');
  const clip = { fcfdtpt: '02', fcfdals: 'DocsRW', fcfdprn: '', fcfdcrt: 'docs', fcitm: items };
  for (const fcb of ['16', '96']) {
    const before = fs.readdirSync(docs).sort();
    const body = `${new URLSearchParams({ ...session(fcb), ...inDocs, ...clip, ddrlst: '074p.htm' })}` +
      `&pad=${'p'.repeat(limit + 256 * 1024)}`;
    const res = await qv.post('qvfile.exe', {}, { body, signal: AbortSignal.timeout(30000) });
    assert.equal(res.status, 200, qv.errorLog());
    assert.match(res.text, /&nbsp; Failed to save the changes<\/TD>/, fcb);
    assert.match(res.text, /NAME="dfdrcn" VALUE="docs"/, `${fcb}: the page stays on the folder`);
    assert.doesNotMatch(res.text, /074file1/, `${fcb}: the cut form's clipboard is not handed on`);
    assert.deepEqual(fs.readdirSync(docs).sort(), before, fcb);
  }
});
