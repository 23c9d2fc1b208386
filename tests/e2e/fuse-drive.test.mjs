// Renames, uploads and pastes through Apache on a drive D: that
// QUORVEL_EXTRA_DRIVES publishes from a FUSE file system without the
// system's no-replace rename and without hard links (exFAT through
// exfat-fuse, on a loop device). Root only; skipped with the reason where
// the image cannot be mounted.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { execFileSync, spawnSync } from 'node:child_process';
import { startQuorvel } from './lib/quorvel.mjs';

let qv;
let tmp;
let mnt;
let loop = '';
let mounted = false;
let why = 'needs root';

const serverIds = () => ({
  uid: Number(execFileSync('id', ['-u', 'www-data'], { encoding: 'utf8' })),
  gid: Number(execFileSync('id', ['-g', 'www-data'], { encoding: 'utf8' })),
});
const sbin = { env: { ...process.env, PATH: `${process.env.PATH || '/usr/bin:/bin'}:/usr/sbin:/sbin` } };

function mountExfat() {
  if (!fs.existsSync('/dev/fuse')) return 'no /dev/fuse';
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-e2e-fuse-'));
  fs.chmodSync(tmp, 0o755);
  const image = path.join(tmp, 'd.img');
  mnt = path.join(tmp, 'd');
  fs.mkdirSync(mnt);
  fs.writeFileSync(image, '');
  fs.truncateSync(image, 64 << 20);
  if (spawnSync('mkfs.exfat', [image], sbin).status !== 0) return 'mkfs.exfat failed or is missing';
  const attach = spawnSync('losetup', ['--find', '--show', image], { ...sbin, encoding: 'utf8' });
  if (attach.status !== 0) return 'no loop device for the image';
  loop = attach.stdout.trim();
  const { uid, gid } = serverIds();
  const m = spawnSync('mount.exfat-fuse', ['-o', `uid=${uid},gid=${gid},umask=022`, loop, mnt], sbin);
  if (m.status !== 0) return 'exfat-fuse could not mount the image';
  mounted = true;
  return '';
}

before(async () => {
  if (process.getuid() !== 0) return;
  why = mountExfat();
  if (!mounted) return;
  fs.mkdirSync(path.join(mnt, 'far', 'Photos'), { recursive: true });
  fs.writeFileSync(path.join(mnt, 'far', 'n.txt'), 'notes');
  fs.writeFileSync(path.join(mnt, 'far', 'm.txt'), 'm');
  fs.writeFileSync(path.join(mnt, 'far', 'Photos', 'top.txt'), 'top');
  qv = await startQuorvel({ env: { QUORVEL_EXTRA_DRIVES: `D=${mnt}` } });
  qv.updateMain({ 2: '1' });  // users may log on
  qv.writeCfg('cfg\\root', 'Far', 1006, ['Far', 'D:\\far', '']);
  qv.addPermission('FarRW', { root: 'Far', download: '1', upload: '1', read: '1', write: '1' });
  qv.addAccount({ type: 'user', id: 'alice', password: 'secret99', permissions: ['FarRW'] });
});

after(async () => {
  await qv?.stop();
  if (mounted) spawnSync('umount', ['-l', mnt]);
  for (let i = 0; loop && i < 50; i++) {
    if (spawnSync('losetup', ['-d', loop], sbin).status === 0) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const address = { dfdrttp: '02', dfdrtpa: 'FarRW', dfdrpr: '', dfdrcn: 'far' };

async function post(fcb, fields) {
  const res = await qv.post('qvfile.exe', { ...qv.session('alice', '2', fcb), ...address, ...fields });
  assert.equal(res.status, 200, qv.errorLog());
  return res.text;
}

// Every entry below the folder: "name/" for a folder, "name=<bytes>" for a
// file (long ones as their hash), sorted.
function tree(top, rel = '') {
  const out = [];
  for (const e of fs.readdirSync(path.join(top, rel), { withFileTypes: true })) {
    const name = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) {
      out.push(`${name}/`, ...tree(top, name));
    } else {
      const bytes = fs.readFileSync(path.join(top, name));
      out.push(`${name}=${bytes.length > 64 ? crypto.createHash('sha256').update(bytes).digest('hex') : bytes}`);
    }
  }
  return out.sort();
}

test('renames, uploads and pastes on a FUSE drive without hard links', async (t) => {
  if (!mounted) {
    t.skip(`FUSE cannot mount here: ${why}`);
    return;
  }
  // Renames: a file, its letter case, a folder; a taken name is refused.
  let page = await post('95', { ddrlst: '074n.txt', dnwnm: 'notes.txt' });
  assert.doesNotMatch(page, /Path\/File access error/);
  page = await post('95', { ddrlst: '074notes.txt', dnwnm: 'NOTES.txt' });
  assert.doesNotMatch(page, /Path\/File access error/);
  page = await post('95', { ddrlst: '057Photos', dnwnm: 'Pics' });
  assert.doesNotMatch(page, /Path\/File access error/);
  page = await post('95', { ddrlst: '074NOTES.txt', dnwnm: 'M.TXT' });
  assert.match(page, /File already exists/);

  // An upload, whole, and one onto a name taken in another case.
  const big = crypto.randomBytes(3 * 1024 * 1024);
  const form = new FormData();
  for (const [k, v] of Object.entries({ ...qv.session('alice', '2', '87'), ...address })) form.append(k, v);
  form.append('file1', new Blob([big]), 'big.bin');
  form.append('file2', new Blob(['second']), 'notes.TXT');
  const up = await fetch(qv.url('qvfile.exe'), { method: 'POST', body: form, redirect: 'manual' });
  assert.equal(up.status, 200, qv.errorLog());
  assert.doesNotMatch(await up.text(), /Not stored/);

  // A file and a folder pasted into their own folder.
  await post('94', { fcfdtpt: '02', fcfdals: 'FarRW', fcfdprn: '', fcfdcrt: 'far', fcitm: '074m.txt|057Pics' });

  const hash = crypto.createHash('sha256').update(big).digest('hex');
  assert.deepEqual(tree(path.join(mnt, 'far')), [
    'Copy of Pics/', 'Copy of Pics/top.txt=top', 'Copy of m.txt=m', 'Copy of notes.TXT=second', 'NOTES.txt=notes',
    'Pics/', 'Pics/top.txt=top', `big.bin=${hash}`, 'm.txt=m',
  ]);
  assert.deepEqual(fs.readdirSync(path.join(qv.installDir, 'qvtmp')), []);
});
