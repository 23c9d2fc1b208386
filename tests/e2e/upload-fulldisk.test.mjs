// An upload through Apache onto a disk that is full: the file that does not
// fit is named in the page's "Not stored" message, and the file after it in
// the same form is stored whole. The test mounts a small file system of its
// own over the runtime library's temporary folder (root only; skipped where
// the system refuses the mount).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let docs;
let spool;
let mounted = false;

const serverIds = () => ({
  uid: Number(execFileSync('id', ['-u', 'www-data'], { encoding: 'utf8' })),
  gid: Number(execFileSync('id', ['-g', 'www-data'], { encoding: 'utf8' })),
});

before(async () => {
  if (process.getuid() !== 0) return;
  qv = await startQuorvel();
  docs = path.join(qv.sharesDir, 'docs');
  fs.mkdirSync(docs, { recursive: true });
  execFileSync('chown', ['-R', 'www-data:', qv.sharesDir]);
  qv.updateMain({ 2: '1' });  // users may log on
  qv.addRoot('Docs', docs);
  qv.addPermission('DocsRW', { root: 'Docs', download: '1', upload: '1', read: '1', write: '1' });
  qv.addAccount({ type: 'user', id: 'alice', password: 'secret99', permissions: ['DocsRW'] });
  spool = path.join(qv.installDir, 'qvtmp');
  const { uid, gid } = serverIds();
  const mount = spawnSync('mount', ['-t', 'tmpfs', '-o', `size=4m,mode=0700,uid=${uid},gid=${gid}`, 'qvtest-full', spool]);
  mounted = mount.status === 0;
});
after(async () => {
  if (mounted) spawnSync('umount', ['-l', spool]);
  await qv?.stop();
});

function session(fcb) {
  return qv.session('alice', '2', fcb);
}

test('a file the disk cannot take is named, and the next one is stored', async (t) => {
  if (process.getuid() !== 0 || !mounted) {
    t.skip('needs root, and a small file system mounted by the test');
    return;
  }
  const big = crypto.randomBytes(8 * 1024 * 1024);
  const small = crypto.randomBytes(1024);
  const form = new FormData();
  for (const [k, v] of Object.entries({ ...session('87'), dfdrttp: '02', dfdrtpa: 'DocsRW', dfdrpr: '', dfdrcn: 'docs' })) {
    form.append(k, v);
  }
  form.append('file1', new Blob([big]), 'big.bin');
  form.append('file2', new Blob([small]), 'small.bin');
  form.append('file3', new Blob([]), '');
  const up = await fetch(qv.url('qvfile.exe'), { method: 'POST', body: form, redirect: 'manual' });
  assert.equal(up.status, 200, qv.errorLog());
  const page = await up.text();
  assert.match(page, /Not stored: big\.bin(?!,)/);
  assert.ok(!fs.existsSync(path.join(docs, 'big.bin')));
  assert.deepEqual(fs.readFileSync(path.join(docs, 'small.bin')), small);
  assert.deepEqual(fs.readdirSync(spool), []);
});
