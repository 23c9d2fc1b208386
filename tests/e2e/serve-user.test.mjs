// The README's serve command as a normal user runs it: in a copy of the
// checkout of their own, with Debian's default PATH (no sbin folder, where
// Debian keeps apache2) and nothing else in the environment, the command
// builds, lays the site out under a serve root given relative to the
// current folder and serves it; a person logs on in a browser that runs as
// that user too and downloads a file whose name is not ASCII, which arrives
// whole and under its name.
//
// It needs root to make the account (qvtester, made when missing) and to
// become it; CI runs as root. The copy builds the deliverables afresh (the
// serve command builds into the checkout's own build folder, and a build
// folder cannot be moved), so the test runs alone (RUN_SERIAL).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sourceDir, freePort, siteConfig } from './lib/quorvel.mjs';
import { openBrowser, logOnAs, openPermission, folderViewOf, itemCodes, commandLink } from './lib/browser.mjs';

const ACCOUNT = 'qvtester';
const DEBIAN_PATH = '/usr/local/bin:/usr/bin:/bin';
const SBIN_PATH = `${process.env.PATH || DEBIAN_PATH}:/usr/local/sbin:/usr/sbin:/sbin`;
const NAME = 'Übersicht – März.txt';
const CONTENT = Buffer.concat([Buffer.from(`${NAME}\r\n`), Buffer.from([0, 0xe9, 0xff, 0x96, 0x0d])]);
const USER = { id: 'walker', password: 'walker-pw-1' };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function account(name) {
  const entry = fs.readFileSync('/etc/passwd', 'utf8').split('\n').map((l) => l.split(':')).find((f) => f[0] === name);
  return entry && { uid: Number(entry[2]), gid: Number(entry[3]), home: entry[5] };
}

// The account, made as Debian's useradd makes a person's account.
function ensureAccount() {
  if (!account(ACCOUNT)) {
    execFileSync('useradd', ['--create-home', '--shell', '/bin/bash', ACCOUNT], { env: { ...process.env, PATH: SBIN_PATH } });
  }
  return account(ACCOUNT);
}

test('a normal user with Debian\'s default PATH serves the site and downloads a file under its name', {
  timeout: 1740000,
}, async (t) => {
  if (process.getuid() !== 0) {
    t.skip('needs root to make the account qvtester and run as it');
    return;
  }
  const user = ensureAccount();
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-user-'));
  fs.chownSync(tmp, user.uid, user.gid);
  fs.chmodSync(tmp, 0o700);
  let child;
  let exited = null;
  let browser;
  try {
    // The copy: the sources as the checkout holds them, no build.
    const clone = path.join(tmp, 'quorvel');
    const copy = spawnSync('bash', ['-c',
      `tar -C "$1" --exclude=./.git --exclude='./build*' --exclude=./serve-root --exclude=node_modules \
         --exclude=./tests/e2e/artifacts -cf - . | runuser -u "$2" -- sh -c 'mkdir "$1" && tar -C "$1" -xf -' sh "$3"`,
      'copy', sourceDir, ACCOUNT, clone], { env: { ...process.env, PATH: SBIN_PATH }, encoding: 'utf8' });
    assert.equal(copy.status, 0, copy.stderr);

    const port = await freePort();
    child = spawn('runuser', ['-u', ACCOUNT, '--', 'env', '-i', `PATH=${DEBIAN_PATH}`, `HOME=${user.home}`,
      `QUORVEL_PORT=${port}`, 'quorvel/tools/serve.sh', 'serve-root'], {
      cwd: tmp, env: { ...process.env, PATH: SBIN_PATH }, detached: true, stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => { out += d; });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code, signal) => { exited = { code, signal }; });

    let site;
    for (const deadline = Date.now() + 1500000; Date.now() < deadline && !exited && !site;) {
      site = /Quorvel is served at\s+(http:\S+)/.exec(out)?.[1];
      if (!site) await sleep(500);
    }
    assert.ok(site, `no address printed (${JSON.stringify(exited)}):\n${out}\n${err.slice(-4000)}`);
    assert.equal(site, `http://127.0.0.1:${port}/qv/`);
    assert.match(out, /password \S{16}\b/);

    let index;
    for (const deadline = Date.now() + 30000; Date.now() < deadline && !exited && !index;) {
      index = await fetch(site).catch(() => null);
      if (!index) await sleep(200);
    }
    assert.ok(index, `nothing answers at ${site} (${JSON.stringify(exited)}):\n${err.slice(-4000)}`);
    assert.equal(index.status, 200);
    // The document root's mark of its installation is the user's and so
    // readable by this Apache, yet never served.
    const mark = await fetch(new URL('qvi.cfg', site));
    assert.equal(mark.status, 403);
    // The serve root was taken from the folder the command was started in.
    const root = path.join(tmp, 'serve-root');
    assert.equal(/Serve root\s+(\S+)/.exec(out)?.[1], root);
    // Everything the site writes is the user's.
    for (const made of ['qvinst/cfg/general/quorvel.cfg', 'cgi-bin/qv/qvfile.exe', 'shares']) {
      assert.equal(fs.statSync(path.join(root, made)).uid, user.uid, made);
    }

    // A folder of the user's published to an account, with a file in it.
    const pub = path.join(root, 'shares', 'pub');
    fs.mkdirSync(pub);
    fs.writeFileSync(path.join(pub, NAME), CONTENT);
    execFileSync('chown', ['-R', `${ACCOUNT}:`, pub]);
    const config = siteConfig(root, { owner: ACCOUNT });
    config.addRoot('pub', pub, { uses: ['docs'] });
    config.addPermission('docs', { root: 'pub', download: '1', read: '1', users: [USER.id] });
    config.addAccount({ type: 'user', id: USER.id, password: USER.password, permissions: ['docs'] });

    browser = await openBrowser({ user: ACCOUNT });
    const page = await browser.newPage();
    await logOnAs(page, `http://127.0.0.1:${port}`, USER);
    await openPermission(page, 'docs');
    const item = (await itemCodes(page)).find((c) => c.endsWith(NAME));
    assert.ok(item, `${NAME} not listed: ${await itemCodes(page)}`);
    await folderViewOf(page).check(`input[name="ddrlst"][value=${JSON.stringify(item)}]`);
    const [download] = await Promise.all([page.waitForEvent('download'), commandLink(page, 86).click()]);
    assert.equal(download.suggestedFilename(), NAME);
    const file = await download.path();
    assert.deepEqual(fs.readFileSync(file), CONTENT);
    assert.equal(fs.statSync(file).uid, user.uid, 'the browser ran as the user');
  } finally {
    await browser?.close();
    if (child) {
      try { process.kill(-child.pid, 'SIGTERM'); } catch { /* gone */ }
      for (let i = 0; i < 100 && !exited; i++) await sleep(100);
      if (!exited) {
        try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
      }
    }
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});
