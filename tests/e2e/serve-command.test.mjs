// A newcomer's first run of the serve command: tools/serve.sh on a fresh
// serve root ends with Apache serving the site at the address it prints,
// and the entry page renders there with the logon boxes. The command builds
// into <source>/build, so the test runs only against that build.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { sourceDir, buildDir, decodeAnsi, freePort, skippedUnlessSourceBuild } from './lib/quorvel.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A cmake first on PATH (in <tmp>/stub) that notes in <tmp>/cmake-calls.txt
// how it is called, then runs the real one. With buildSeconds, each
// configure and build call is noted as "start <pid> <arguments>" and
// "end <pid>", and a build takes that much longer (so that a second
// command started meanwhile meets it); a ctest there notes its call and
// runs nothing. Returns { stubDir, calls }.
function stubCmake(tmp, { buildSeconds = 0 } = {}) {
  const stubDir = path.join(tmp, 'stub');
  const calls = path.join(tmp, 'cmake-calls.txt');
  const realCmake = execFileSync('sh', ['-c', 'command -v cmake'], { encoding: 'utf8' }).trim();
  fs.mkdirSync(stubDir);
  const script = buildSeconds ? `#!/bin/sh
case "$1" in --install) exec '${realCmake}' "$@" ;; esac
echo "start $$ $*" >> '${calls}'
[ "$1" = --build ] && sleep ${buildSeconds}
'${realCmake}' "$@"
status=$?
echo "end $$" >> '${calls}'
exit $status
` : `#!/bin/sh\necho "$*" >> '${calls}'\nexec '${realCmake}' "$@"\n`;
  fs.writeFileSync(path.join(stubDir, 'cmake'), script, { mode: 0o755 });
  fs.writeFileSync(path.join(stubDir, 'ctest'), `#!/bin/sh\necho "ctest $*" >> '${calls}'\n`, { mode: 0o755 });
  return { stubDir, calls };
}

test('the serve command ends with the entry page at the printed address', { timeout: 280000 }, async (t) => {
  if (skippedUnlessSourceBuild(t)) return;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-serve-'));
  fs.chmodSync(tmp, 0o755);
  const root = path.join(tmp, 'root');
  const port = await freePort();
  const { stubDir, calls } = stubCmake(tmp);
  const env = { ...process.env, QUORVEL_PORT: String(port), PATH: `${stubDir}:${process.env.PATH}` };
  delete env.QUORVEL_ADMIN_PASSWORD;
  // Given relative to the folder it is started in (not the checkout).
  const child = spawn(path.join(sourceDir, 'tools', 'serve.sh'), ['root'], {
    cwd: tmp, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'],
  });
  let out = '';
  let err = '';
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  let exited = null;
  child.on('exit', (code, signal) => { exited = { code, signal }; });
  try {
    // The command prints the addresses once Apache is about to start.
    let site;
    let entry;
    for (const deadline = Date.now() + 240000; Date.now() < deadline && !exited;) {
      site = /Quorvel is served at\s+(http:\S+)/.exec(out)?.[1];
      entry = /Entry page\s+(http:\S+)/.exec(out)?.[1];
      if (site && entry) break;
      await sleep(200);
    }
    assert.ok(site && entry, `no address printed (${JSON.stringify(exited)}):\n${out}\n${err}`);
    assert.equal(site, `http://127.0.0.1:${port}/qv/`);
    assert.equal(/Serve root\s+(\S+)/.exec(out)?.[1], root);
    assert.ok(fs.existsSync(path.join(root, 'qvinst')));
    // The first set-up printed the generated password of the built-in administrator.
    assert.match(out, /password \S{16}\b/);

    let index;
    for (const deadline = Date.now() + 20000; Date.now() < deadline && !exited;) {
      index = await fetch(site).catch(() => null);
      if (index) break;
      await sleep(100);
    }
    assert.ok(index, `nothing answers at ${site}: ${JSON.stringify(exited)}\n${err}`);
    assert.equal(index.status, 200);
    const indexText = await index.text();
    const target = /url=([^"]+)"/.exec(indexText)?.[1];
    assert.equal(new URL(target, site).href, entry);

    const page = await fetch(entry);
    assert.equal(page.status, 200);
    const text = decodeAnsi(Buffer.from(await page.arrayBuffer()));
    assert.match(text, /<TITLE>Quorvel - Welcome<\/TITLE>/);
    assert.doesNotMatch(text, /QVERR/);
    assert.match(text, /src="qvlogon\.exe\?fcb=2&lng=eng&pts=-?\d+"/);
    const box = /src="(qvlogon\.exe\?fcb=3&lng=eng&pts=-?\d+)"/.exec(text);
    assert.ok(box);
    const logon = await fetch(new URL(box[1], entry));
    assert.match(await logon.text(), /NAME="fmUser"/);

    // README's first steps: the built-in administrator sets the user home
    // folder to a folder under C:\shares, made by the page. The page's own
    // example lies beside the installation, where the web server's user
    // (www-data, when started as root) may not make a folder.
    const password = /password (\S{16})\b/.exec(out)[1];
    const post = async (program, fields) => {
      const res = await fetch(new URL(program, entry), {
        method: 'POST', redirect: 'manual', body: new URLSearchParams(fields).toString(),
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
      });
      return decodeAnsi(Buffer.from(await res.arrayBuffer()));
    };
    const handOff = await post('qvlogon.exe', { fcb: '7', ui: '1', pw: password, lng: 'eng', uuc: '0' });
    const m = /top\.to_settings\(top\.document\.\w+, '([^']*)', '([^']*)', '(\d+)', '(-?\d+)', '([^']*)'\)/.exec(handOff);
    assert.ok(m, handOff.slice(0, 400));
    const saveHome = (folder) => post('qvcfg.exe', {
      ui: m[1], ut: m[2], fcb: '58', pts: m[4], lf: m[5], lng: 'eng', uuc: '0', cfpthnm: folder, cfcrt: '1',
    });
    if (process.getuid() === 0) {
      assert.match(await saveHome('C:\\qvuserhome'), /Faild to create the folder/);
      assert.ok(!fs.existsSync(path.join(root, 'qvuserhome')));
    }
    assert.match(await saveHome('C:\\shares\\homes'), /The following data has been saved/);
    assert.ok(fs.statSync(path.join(root, 'shares', 'homes')).isDirectory());

    // It built what it serves, no test, on every core.
    const builds = fs.readFileSync(calls, 'utf8').split('\n').filter((l) => l.startsWith('--build'));
    assert.deepEqual(builds, [`--build build --target qv_deliverables -j ${execFileSync('nproc', { encoding: 'utf8' }).trim()}`]);
    const commands = execFileSync('ninja', ['-C', buildDir, '-t', 'commands', 'qv_deliverables'], { encoding: 'utf8' });
    assert.match(commands, /qvfile\.exe/);
    assert.doesNotMatch(commands, /gtest|\/tests\//);
  } finally {
    try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
    for (let i = 0; i < 100 && !exited; i++) await sleep(100);
    if (!exited) {
      try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    }
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// What the serve command cannot serve it refuses before anything is built,
// laid out or printed: a port that is not one, or that another server
// holds; an administrator password the pages would not take; an upload
// limit the programs could not take or that is not a size; started as
// root, where the web server runs as www-data, a serve root below a folder
// that user cannot enter (the folder named).
test('the serve command refuses what it cannot serve before it makes anything', {
  timeout: 200000,
}, async (t) => {
  if (skippedUnlessSourceBuild(t)) return;
  const asRoot = process.getuid() === 0
    && fs.readFileSync('/etc/passwd', 'utf8').split('\n').some((l) => l.startsWith('www-data:'));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-serve-'));
  fs.chmodSync(tmp, 0o755);
  // Another server on a port of its own.
  const other = net.createServer((c) => {
    c.on('error', () => {});
    c.end('HTTP/1.0 200 OK\r\n\r\nsomeone else\n');
  });
  await new Promise((r) => other.listen(0, '127.0.0.1', r));
  const taken = String(other.address().port);
  try {
    const closed = path.join(tmp, 'closed');
    fs.mkdirSync(closed, { mode: 0o700 });
    const open = path.join(tmp, 'open');
    fs.mkdirSync(open, { mode: 0o755 });
    const { stubDir, calls } = stubCmake(tmp);
    const cases = [
      { root: path.join(open, 'root'), port: '80a', says: ['QUORVEL_PORT=80a: a port number'] },
      { root: path.join(open, 'root'), port: '70000', says: ['QUORVEL_PORT=70000: a port number'] },
      { root: path.join(open, 'root'), port: taken, says: [`QUORVEL_PORT=${taken}: another server already listens on 127.0.0.1:${taken}`] },
      { root: path.join(open, 'root'), password: 'abc', says: ['QUORVEL_ADMIN_PASSWORD is refused: it is not 6 to 16 characters long'] },
      { root: path.join(open, 'root'), password: 'seventeen-letters', says: ['QUORVEL_ADMIN_PASSWORD is refused: it is not 6 to 16'] },
      { root: path.join(open, 'root'), password: 'tab\there', says: ['QUORVEL_ADMIN_PASSWORD is refused: it holds a control character'] },
      { root: path.join(open, 'root'), upload: '3G', says: ['QUORVEL_MAX_UPLOAD: from 1 to 2147483647 bytes'] },
      { root: path.join(open, 'root'), upload: '1.5M', says: ['QUORVEL_MAX_UPLOAD: a number of bytes'] },
      // The root itself still to be made, and folders on the way too.
      { asRoot: true, root: path.join(closed, 'root'), says: [`www-data cannot enter ${closed}`, 'choose a serve root that every user can reach'] },
      { asRoot: true, root: path.join(closed, 'a', 'b', 'root'), says: [`www-data cannot enter ${closed}`] },
    ];
    for (const c of cases) {
      if (c.asRoot && !asRoot) continue;
      const env = { ...process.env, QUORVEL_PORT: c.port ?? String(await freePort()), PATH: `${stubDir}:${process.env.PATH}` };
      delete env.QUORVEL_ADMIN_PASSWORD;
      if (c.password !== undefined) env.QUORVEL_ADMIN_PASSWORD = c.password;
      delete env.QUORVEL_MAX_UPLOAD;
      if (c.upload !== undefined) env.QUORVEL_MAX_UPLOAD = c.upload;
      const res = await new Promise((resolve) => {
        const child = spawn(path.join(sourceDir, 'tools', 'serve.sh'), [c.root], { cwd: tmp, env });
        let stdout = '';
        let stderr = '';
        child.stdout.on('data', (d) => { stdout += d; });
        child.stderr.on('data', (d) => { stderr += d; });
        const timer = setTimeout(() => child.kill('SIGKILL'), 45000);
        child.on('close', (status) => { clearTimeout(timer); resolve({ status, stdout, stderr }); });
      });
      const said = `${c.root} ${c.port ?? ''} ${c.password ?? ''} ${c.upload ?? ''}:\n${res.stdout}\n${res.stderr}`;
      assert.notEqual(res.status, 0, said);
      for (const text of c.says) assert.ok(res.stderr.includes(text), said);
      assert.doesNotMatch(`${res.stdout}${res.stderr}`, /the password |Quorvel is served at|Installing/, said);
      for (const d of [closed, open]) assert.deepEqual(fs.readdirSync(d), [], `${said}\nnothing made in ${d}`);
      assert.ok(!fs.existsSync(calls), `${said}\nnothing built`);
    }
  } finally {
    other.close();
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// One rule for the administrator's password under every code page: the
// serve command's start (before anything is built) refuses exactly what the
// set-up refuses, for the same reason. Both single-byte code pages take
// Windows-1252's characters (the pages' forms send them), 28591 also the
// control characters of 0x80..0x9F as their bytes.
test('the serve command takes the administrator password the set-up takes, under every code page', () => {
  const qvsetup = path.join(buildDir, 'tools', 'qvsetup');
  const passwords = [
    'pass\u20ACword', 'dash\u2013x12', '\u0152uvre12', 'pass\u0096word', 'pass\u0081word',
    'caf\u00E9\u00E9\u00E9', '\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9\u00E9', '\u65E5\u672C\u8A9E\u30D1\u30B9\u30EF\u30FC\u30C9',
    'plain-pass', 'abc', 'seventeen-letters', 'tab\there', 'vt\u000Bhere12', ' leading', 'trailing ', 'formfeed\f',
  ];
  for (const codePage of ['1252', '28591', '65001']) {
    for (const password of passwords) {
      const env = { ...process.env, QUORVEL_ANSI_CODEPAGE: codePage, QUORVEL_ADMIN_PASSWORD: password };
      const run = (file, args) => {
        try {
          execFileSync(file, args, { env, cwd: sourceDir, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
          return 'taken';
        } catch (e) {
          return String(e.stderr).replace(/^qvsetup: /, '').trim();
        }
      };
      const setup = run(qvsetup, ['check-password']);
      const serve = run('bash', ['-c', 'source tools/serve-common.sh && check_admin_password', 'x']);
      assert.equal(serve, setup, `${codePage}: ${JSON.stringify(password)}`);
    }
  }
  // "€", "–" and "Œ" are taken under 28591, as the pages send them.
  const env = { ...process.env, QUORVEL_ANSI_CODEPAGE: '28591', QUORVEL_ADMIN_PASSWORD: '\u20AC\u2013\u0152-pass' };
  execFileSync('bash', ['-c', 'source tools/serve-common.sh && check_admin_password'], { env, cwd: sourceDir });
});

// Commands started at once on one checkout build one after the other in its
// build folder: the later ones say that they wait, and then build what is
// left; no configure or build overlaps another, and both serve commands
// serve. (A build of its own in the same folder broke a running one: a
// program rewritten while it ran, an archive read while it was written.)
test('serve and test commands started at once on one checkout build one at a time', {
  timeout: 600000,
}, async (t) => {
  if (skippedUnlessSourceBuild(t)) return;
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-serve-'));
  fs.chmodSync(tmp, 0o755);
  const { stubDir, calls } = stubCmake(tmp, { buildSeconds: 8 });
  const portA = await freePort();
  let portB = await freePort();
  while (portB === portA) portB = await freePort();
  const commands = [
    { name: 'serve A', file: 'serve.sh', args: [path.join(tmp, 'rootA')], port: portA },
    { name: 'serve B', file: 'serve.sh', args: [path.join(tmp, 'rootB')], port: portB },
    { name: 'test', file: 'test.sh', args: [] },
  ];
  try {
    for (const c of commands) {
      const env = { ...process.env, PATH: `${stubDir}:${process.env.PATH}` };
      delete env.QUORVEL_ADMIN_PASSWORD;
      delete env.QUORVEL_PORT;
      if (c.port) env.QUORVEL_PORT = String(c.port);
      c.out = '';
      c.err = '';
      c.child = spawn(path.join(sourceDir, 'tools', c.file), c.args, { cwd: tmp, env, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
      c.child.stdout.on('data', (d) => { c.out += d; });
      c.child.stderr.on('data', (d) => { c.err += d; });
      c.child.on('exit', (code, signal) => { c.exited = { code, signal }; });
    }
    const said = () => commands.map((c) => `${c.name} (${JSON.stringify(c.exited)}):\n${c.out}\n${c.err}`).join('\n');
    for (const deadline = Date.now() + 540000; Date.now() < deadline;) {
      const serving = commands.filter((c) => /Quorvel is served at/.test(c.out));
      if (commands.every((c) => serving.includes(c) || c.exited)) break;
      await sleep(500);
    }
    const test = commands[2];
    assert.deepEqual(test.exited, { code: 0, signal: null }, said());
    for (const c of commands.slice(0, 2)) {
      const site = /Quorvel is served at\s+(http:\S+)/.exec(c.out)?.[1];
      assert.equal(site, `http://127.0.0.1:${c.port}/qv/`, said());
      let res;
      for (const deadline = Date.now() + 20000; Date.now() < deadline && !res;) {
        res = await fetch(site).catch(() => null);
        if (!res) await sleep(200);
      }
      assert.equal(res?.status, 200, said());
    }
    // Each configure and build ended before the next began.
    const noted = fs.readFileSync(calls, 'utf8').trim().split('\n').filter((l) => !l.startsWith('ctest'));
    assert.equal(noted.length, 12, noted.join('\n'));
    for (let i = 0; i < noted.length; i += 2) {
      const pid = /^start (\d+) /.exec(noted[i])?.[1];
      assert.ok(pid && noted[i + 1] === `end ${pid}`, `one at a time:\n${noted.join('\n')}`);
    }
    // The commands that came later said that they waited.
    const waited = commands.filter((c) => c.err.includes('Another build is running in build (a test or serve command started before this one); waiting for it to end'));
    assert.ok(waited.length >= 1, said());
    assert.match(fs.readFileSync(calls, 'utf8'), /^ctest /m, 'the test command went on to its tests');
  } finally {
    for (const c of commands) {
      if (!c.child) continue;
      try { process.kill(-c.child.pid, 'SIGTERM'); } catch { /* gone */ }
      for (let i = 0; i < 100 && !c.exited; i++) await sleep(100);
      if (!c.exited) {
        try { process.kill(-c.child.pid, 'SIGKILL'); } catch { /* gone */ }
      }
    }
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

// Without a serve root the site goes where the web server's user can reach
// it: serve-root in the checkout, unless (started as root) the checkout
// lies below a folder that user cannot enter, such as a home folder, which
// Debian makes 0700; then a folder of the checkout's own below /srv. A site
// laid out in the checkout before stays there.
test('the serve command\'s default serve root is one the web server\'s user can reach', (t) => {
  const asRoot = process.getuid() === 0
    && fs.readFileSync('/etc/passwd', 'utf8').split('\n').some((l) => l.startsWith('www-data:'));
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-serve-'));
  fs.chmodSync(tmp, 0o755);
  try {
    const closed = path.join(tmp, 'home');
    fs.mkdirSync(closed, { mode: 0o700 });
    const outside = (checkout) => `/srv/quorvel-serve/${path.basename(checkout)}-${
      crypto.createHash('sha256').update(checkout).digest('hex').slice(0, 8)}`;
    const cases = [
      { checkout: path.join(tmp, 'open', 'quorvel'), root: (c) => path.join(c, 'serve-root') },
      { checkout: path.join(closed, 'quorvel'), root: (c) => (asRoot ? outside(c) : path.join(c, 'serve-root')) },
      { checkout: path.join(closed, 'kept'), site: true, root: (c) => path.join(c, 'serve-root') },
    ];
    for (const c of cases) {
      fs.mkdirSync(path.join(c.checkout, c.site ? 'serve-root/qvinst' : ''), { recursive: true });
      // Open up to the closed folder, whatever the mask the test runs under.
      for (let d = c.checkout; d !== tmp && d !== closed; d = path.dirname(d)) fs.chmodSync(d, 0o755);
      const res = spawnSync('bash', ['-c', 'source tools/serve-common.sh && default_serve_root "$1"', 'x', c.checkout],
        { cwd: sourceDir, encoding: 'utf8' });
      assert.equal(res.status, 0, res.stderr);
      assert.equal(res.stdout, `${c.root(c.checkout)}\n`, c.checkout);
    }
    if (!asRoot) t.diagnostic('not root: the web server runs as this user, who reaches every folder of the checkout');
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
