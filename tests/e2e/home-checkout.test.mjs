// A checkout in a home folder, as root: Debian makes root's home and the
// homes adduser makes 0700, so the web server's user (www-data) cannot
// enter the checkout or its build folder. The test shows the checkout so,
// at its own path, in a mount namespace of its own: the folder that holds
// it is covered by an empty one of mode 0700 (a tmpfs) with the checkout
// alone put back inside (nothing of the machine changes). There, the end-
// to-end helpers lay out a site and run what the web server's user runs
// (session stamps, a test program in the scripts folder, a program run as
// a CGI process), and the serve command with no serve root serves the site
// from a folder every user can reach, says where, and leaves no Apache
// behind after Ctrl-C.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sourceDir, buildDir, freePort, coveredView, skippedUnlessSourceBuild } from './lib/quorvel.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const SBIN_PATH = `${process.env.PATH || '/usr/bin:/bin'}:/usr/local/sbin:/usr/sbin:/sbin`;

// Why the test cannot run here, or ''.
function cannot() {
  if (process.getuid() !== 0) return 'needs root (the web server runs as www-data)';
  if (!fs.readFileSync('/etc/passwd', 'utf8').split('\n').some((l) => l.startsWith('www-data:'))) return 'no www-data user';
  const holder = path.dirname(sourceDir);
  if (holder === '/' || !path.resolve(buildDir).startsWith(`${sourceDir}/`)
    || path.resolve(os.tmpdir()).startsWith(`${holder}/`) || path.resolve(os.tmpdir()) === holder) {
    return 'the checkout, its build folder and the temporary folder do not lie so that the checkout alone can be closed off';
  }
  const probe = spawnSync('unshare', ['--mount', '--propagation', 'private', 'mount', '-t', 'tmpfs', 'qv-probe', '/mnt'],
    { env: { ...process.env, PATH: SBIN_PATH } });
  if (probe.status !== 0) return 'cannot mount in a mount namespace of its own here';
  return '';
}
const why = cannot();

// Runs a command where the checkout lies below a folder of mode 0700.
// Returns the child (stdout and stderr collected in .out and .err, its end
// in .exited).
function inClosedHome(command, args, env = {}) {
  const closedOff = `if runuser -u www-data -- test -x "$1"; then
  echo "the build folder is still open to www-data" >&2
  exit 99
fi
shift
exec "$@"`;
  const line = [...coveredView(path.dirname(sourceDir), '0700', sourceDir),
    'bash', '-c', closedOff, 'closed', path.join(buildDir, 'tools', 'qvsetup'), command, ...args];
  const child = spawn(line[0], line.slice(1), {
    cwd: sourceDir, env: { ...process.env, PATH: SBIN_PATH, QV_BUILD_DIR: buildDir, ...env },
    detached: true, stdio: ['ignore', 'pipe', 'pipe'],
  });
  child.out = '';
  child.err = '';
  child.stdout.on('data', (d) => { child.out += d; });
  child.stderr.on('data', (d) => { child.err += d; });
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return child;
}

test('from a checkout in a home folder the helpers lay a site out and run what www-data runs', {
  skip: why || false, timeout: 200000,
}, async () => {
  const lib = path.join(sourceDir, 'tests', 'e2e', 'lib', 'quorvel.mjs');
  const program = `
import { startQuorvel, testBinDir } from ${JSON.stringify(lib)};
import path from 'node:path';
const qv = await startQuorvel({ programs: [path.join(testBinDir, 'qvprobe.exe')] });
try {
  // The configuration summary of the built-in administrator, with session
  // stamps the web server's user made.
  const summary = await qv.post('qvcfg.exe', qv.session('1', '0', '20'));
  const probe = await qv.get('qvprobe.exe');
  const entry = await qv.runCgi('qv.exe', { query: 'lng=eng' });
  console.log(JSON.stringify({
    summary: [summary.status, />Administrator<\\/FONT><\\/TD>/.test(summary.text)],
    probe: probe.status, entry: [entry.status, /qvlogon\\.exe\\?fcb=/.test(entry.text)],
  }));
} finally {
  await qv.stop();
}`;
  const child = inClosedHome(process.execPath, ['--input-type=module', '-e', program]);
  const end = await child.exited;
  assert.deepEqual(end, { code: 0, signal: null }, `${child.out}\n${child.err}`);
  const seen = JSON.parse(child.out.trim().split('\n').at(-1));
  assert.deepEqual(seen.summary, [200, true], child.out);
  assert.equal(seen.probe, 200, child.out);
  assert.deepEqual(seen.entry, [200, true], child.out);
});

test('from a checkout in a home folder the serve command serves without a serve root and stops on Ctrl-C', {
  skip: why || false, timeout: 280000,
}, async (t) => {
  if (skippedUnlessSourceBuild(t)) return;
  const root = `/srv/quorvel-serve/${path.basename(sourceDir).replace(/[^A-Za-z0-9._-]/g, '_')}-${
    crypto.createHash('sha256').update(sourceDir).digest('hex').slice(0, 8)}`;
  const own = path.join(sourceDir, 'serve-root');
  if (fs.existsSync(root) || fs.existsSync(path.join(own, 'qvinst'))) {
    t.skip(`a site of this checkout's own is there already (${root} or ${own})`);
    return;
  }
  const ownBefore = fs.existsSync(own);
  const port = await freePort();
  const env = { QUORVEL_PORT: String(port) };
  const child = inClosedHome(path.join(sourceDir, 'tools', 'serve.sh'), [], env);
  let end = null;
  child.exited.then((e) => { end = e; });
  try {
    let site;
    for (const deadline = Date.now() + 240000; Date.now() < deadline && !end && !site;) {
      site = /Quorvel is served at\s+(http:\S+)/.exec(child.out)?.[1];
      if (!site) await sleep(300);
    }
    const said = () => `${JSON.stringify(end)}\n${child.out}\n${child.err.slice(-4000)}`;
    assert.equal(site, `http://127.0.0.1:${port}/qv/`, said());
    assert.equal(/Serve root\s+(\S+)/.exec(child.out)?.[1], root, said());
    assert.match(child.out, new RegExp(`www-data cannot reach serve-root in this checkout; the site is served from ${root}\\b`));
    assert.equal(fs.existsSync(own), ownBefore, 'nothing made in the checkout');
    let res;
    for (const deadline = Date.now() + 20000; Date.now() < deadline && !end && !res;) {
      res = await fetch(`http://127.0.0.1:${port}/cgi-bin/qv/qv.exe?lng=eng`).catch(() => null);
      if (!res) await sleep(200);
    }
    assert.equal(res?.status, 200, said());
    assert.match(await res.text(), /qvlogon\.exe\?fcb=/);

    // Ctrl-C: the terminal sends SIGINT to the foreground process group.
    process.kill(-child.pid, 'SIGINT');
    for (let i = 0; i < 150 && !end; i++) await sleep(100);
    assert.ok(end, 'the serve command ended on SIGINT');
    await sleep(1000);
    const conf = path.join(root, 'apache', 'httpd.conf');
    const left = fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).filter((p) => {
      try { return fs.readFileSync(`/proc/${p}/cmdline`, 'utf8').includes(conf); } catch { return false; }
    });
    assert.deepEqual(left, [], 'no Apache of the site is left');
  } finally {
    if (!end) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    }
    fs.rmSync(root, { recursive: true, force: true });
    try { fs.rmdirSync(path.dirname(root)); } catch { /* another checkout's site is there */ }
  }
});
