// The installation package in the hands of an unprivileged user (nobody,
// when the tests run as root): cmake --install into a temporary prefix
// under a strict mask gives every folder and file the mode its kind needs,
// and tools/layout.sh lays out a root whose entry page answers.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sourceDir, buildDir, decodeAnsi, coveredView } from './lib/quorvel.mjs';

const runningAsRoot = process.getuid() === 0;
const passwdEntry = (name) => fs.readFileSync('/etc/passwd', 'utf8').split('\n')
  .map((l) => l.split(':')).find((f) => f[0] === name);
const groupId = (name) => Number(fs.readFileSync('/etc/group', 'utf8').split('\n')
  .map((l) => l.split(':')).find((f) => f[0] === name)?.[2]);
// The user the commands run as: nobody when we are root, else ourselves.
const user = runningAsRoot
  ? { uid: Number(passwdEntry('nobody')[2]), gid: groupId('nogroup') }
  : { uid: process.getuid(), gid: process.getgid() };

let tmp;
const manifest = path.join(buildDir, 'install_manifest.txt');
let manifestOwner;

before(() => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-package-'));
  fs.chmodSync(tmp, 0o755);
  fs.chownSync(tmp, user.uid, user.gid);
  // cmake --install notes what it installed in the build folder, which
  // belongs to whoever built it; the user may write that one file.
  if (runningAsRoot) {
    if (!fs.existsSync(manifest)) fs.writeFileSync(manifest, '');
    manifestOwner = fs.statSync(manifest);
    fs.chownSync(manifest, user.uid, user.gid);
  }
});
after(() => {
  if (manifestOwner) fs.chownSync(manifest, manifestOwner.uid, manifestOwner.gid);
  fs.rmSync(tmp, { recursive: true, force: true });
});

const becomeUser = ['setpriv', '--reuid=nobody', '--regid=nogroup', '--clear-groups'];
// The commands read the build folder and the checkout's scripts. A
// checkout in a home folder (Debian makes them 0700) lies out of the user's
// reach: the user's commands then see the first folder on the way that it
// cannot enter as an open one that holds the checkout alone.
const closed = runningAsRoot && (() => {
  const parts = path.dirname(sourceDir).split(path.sep).filter(Boolean);
  for (let i = 1; i <= parts.length; i++) {
    const dir = `/${parts.slice(0, i).join('/')}`;
    if (spawnSync(becomeUser[0], [...becomeUser.slice(1), 'test', '-x', dir]).status !== 0) return dir;
  }
  return null;
})();
const inReach = closed ? coveredView(closed, '0755', sourceDir) : [];
// A build made under a mask that closes it to other users (root's umask
// 077) lies out of the user's reach too: the user's commands then see it as
// theirs (bindfs over the build folder, showing its owner as the user, in
// a mount namespace of their own), every mode as it is, so that a mode the
// package took from the build would still show; nothing of the machine
// changes.
const buildStat = fs.statSync(buildDir);
const buildClosed = runningAsRoot
  && [buildDir, path.join(buildDir, 'cmake_install.cmake')].some((p) => (fs.statSync(p).mode & 0o004) === 0);
const readableBuild = buildClosed ? ['unshare', '--mount', '--propagation', 'private', 'bash', '-c', `set -e
build=$1 map=$2
shift 2
bindfs -o allow_other --map="$map" "$build" "$build"
status=0
"$@" || status=$?
umount "$build" || umount -l "$build"
exit $status`, 'readable', buildDir, `${buildStat.uid}/${user.uid}:@${buildStat.gid}/@${user.gid}`] : [];

// Runs a command as the user under the given mask.
function asUser(command, args, { umask = '022', env = {}, encoding = 'utf8' } = {}) {
  const sh = ['sh', '-c', `umask ${umask} && exec "$@"`, 'sh', command, ...args];
  const all = runningAsRoot ? [...inReach, ...readableBuild, ...becomeUser, ...sh] : sh;
  return spawnSync(all[0], all.slice(1), { env: { ...process.env, ...env }, encoding, cwd: tmp });
}

// Every entry under a folder (the folder itself included), relative.
function walk(root) {
  const out = [{ rel: '', stat: fs.lstatSync(root) }];
  for (const e of fs.readdirSync(root, { recursive: true })) {
    out.push({ rel: e, stat: fs.lstatSync(path.join(root, e)) });
  }
  return out;
}

// The mode each kind of entry of the package must have.
function modeFor(rel, isDir) {
  const inCfg = rel === 'cfg' || rel.startsWith('cfg/');
  if (isDir) return inCfg ? 0o700 : 0o755;
  if (inCfg) return 0o600;
  if (/^bin\/[^/]+\.exe$/.test(rel) || rel === 'bin/qvmyqv' || rel === 'bin/qvwcfg') return 0o755;
  return 0o644;
}

test('an unprivileged user installs the package under a strict mask with the modes each entry needs', () => {
  const prefix = path.join(tmp, 'inst');
  const res = asUser('cmake', ['--install', buildDir, '--prefix', prefix], { umask: '077' });
  assert.equal(res.status, 0, res.stderr + res.stdout);
  const entries = walk(prefix);
  for (const p of ['bin/qv.exe', 'bin/wtslob.dll', 'bin/qvi/qvi.cfg', 'web-root/qv/index.html',
    'web-root/images/qvimg/qvlogo80x160.gif', 'hlp/eng/qvhentryeng.html', 'msg/qvwlcm.html', 'rsc/qveng.dll',
    'doc/cdoc/qvgocfg.html', 'cfg/general/quorvel.cfg', 'cfg/general/quorvel.new', 'cfg/user/dadmin/qvadm.cfg',
    'cfg/user/anony/qvan.cfg', 'cfg/original', 'cfg/perm/backup', 'cstm/cimg', 'log', 'qvtmp']) {
    assert.ok(entries.some((e) => e.rel === p), p);
  }
  const wrong = [];
  for (const { rel, stat } of entries) {
    assert.ok(stat.isDirectory() || stat.isFile(), `${rel} is a folder or a file`);
    const want = modeFor(rel, stat.isDirectory());
    if ((stat.mode & 0o7777) !== want) wrong.push(`${rel || '.'} ${(stat.mode & 0o7777).toString(8)} (not ${want.toString(8)})`);
    if (stat.uid !== user.uid) wrong.push(`${rel} belongs to ${stat.uid}`);
  }
  assert.deepEqual(wrong, []);
});

test('tools/layout.sh as an unprivileged user lays out a root whose entry page answers', () => {
  const root = path.join(tmp, 'root');
  const res = asUser(path.join(sourceDir, 'tools', 'layout.sh'), [root, buildDir],
    { env: { QUORVEL_ADMIN_PASSWORD: 'plain-user-1' } });
  assert.equal(res.status, 0, res.stderr + res.stdout);
  for (const p of ['qvinst/cfg/general/quorvel.cfg', 'qvinst/hlp', 'qvinst/rsc/qveng.dll', 'qvinst/log',
    'htdocs/qv/index.html', 'cgi-bin/qv/qvi/qvi.cfg']) {
    const stat = fs.statSync(path.join(root, p));
    assert.equal(stat.uid, user.uid, p);
  }
  // The deployed entry page, run as a CGI program by the same user.
  const page = asUser(path.join(root, 'cgi-bin', 'qv', 'qv.exe'), [], {
    env: {
      QUORVEL_DRIVES: `C=${root}`, GATEWAY_INTERFACE: 'CGI/1.1', REQUEST_METHOD: 'GET', QUERY_STRING: 'lng=eng',
      REMOTE_ADDR: '127.0.0.1', SERVER_ADDR: '127.0.0.1', SERVER_PORT: '80', SCRIPT_NAME: '/cgi-bin/qv/qv.exe',
    },
    encoding: 'latin1',
  });
  assert.equal(page.status, 0, page.stderr);
  const text = decodeAnsi(Buffer.from(page.stdout, 'latin1'));
  assert.match(text, /qvlogon\.exe\?fcb=/);
  assert.doesNotMatch(text, /QVERR|QVEER/);
});
