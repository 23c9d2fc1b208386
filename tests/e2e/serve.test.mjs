// The served set-up: URL layout, what the web server serves and what it
// refuses, and the environment the programs run in.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, readCfg, sourceDir, testBinDir } from './lib/quorvel.mjs';

const runningAsRoot = process.getuid() === 0;
let qv;

// Laid out under the strictest mask its caller may have: nothing the web
// server's user reads (run as root: www-data) may rest on a mask that
// leaves files open.
before(async () => {
  const mask = process.umask(0o077);
  try {
    qv = await startQuorvel({
      programs: [path.join(testBinDir, 'qvprobe.exe')],
      env: { QUORVEL_ANSI_CODEPAGE: '1252', QUORVEL_EXTRA_DRIVES: 'D=/nonexistent-data' },
    });
  } finally {
    process.umask(mask);
  }
});

after(async () => {
  await qv?.stop();
});

// The probe's answer as name -> value.
async function probe(query = '') {
  const res = await qv.get(`qvprobe.exe${query}`);
  assert.equal(res.status, 200, res.text + qv.errorLog());
  assert.match(res.headers.get('content-type'), /^text\/plain/);
  return Object.fromEntries(res.text.trim().split('\n').map((l) => {
    const i = l.indexOf('=');
    return [l.slice(0, i), l.slice(i + 1)];
  }));
}

test('the site root leads to /qv/, and /qv to /qv/', async () => {
  const res = await qv.get('/');
  assert.equal(res.status, 302);
  assert.equal(new URL(res.location, qv.base).pathname, '/qv/');
  const bare = await qv.get('/qv');
  assert.equal(bare.status, 301);
  assert.equal(new URL(bare.location, qv.base).pathname, '/qv/');
});

test('/qv/ serves the index page of the document root', async () => {
  const index = path.join(sourceDir, 'site', 'docroot', 'qv', 'index.html');
  const res = await qv.get('/qv/');
  assert.equal(res.status, 200);
  assert.match(res.headers.get('content-type'), /^text\/html/);
  assert.deepEqual(res.body, fs.readFileSync(index));
});

test('the programs reach the images as ../../images/qv/qvimg/', async () => {
  // Any image of the laid-out site, or one of our own when it has none yet.
  const folder = path.join(qv.docroot, 'images', 'qv', 'qvimg');
  let name = fs.readdirSync(folder).find((n) => n.endsWith('.gif'));
  if (!name) {
    name = 'probe1x1.gif';
    fs.writeFileSync(path.join(folder, name), Buffer.from(
      'R0lGODlhAQABAIAAAP///wAAACwAAAAAAQABAAACAkQBADs=', 'base64'));
  }
  const src = new URL(`../../images/qv/qvimg/${name}`, qv.url('qv.exe?lng=eng')).href;
  assert.equal(new URL(src).pathname, `/images/qv/qvimg/${name}`);
  const res = await qv.get(src);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'image/gif');
  assert.deepEqual(res.body, fs.readFileSync(path.join(folder, name)));
});

test('a program in the scripts folder runs as CGI in its own folder', async () => {
  const env = await probe('?a=1&b=%20');
  assert.equal(env.QUERY_STRING, 'a=1&b=%20');
  assert.equal(env.REQUEST_METHOD, 'GET');
  assert.equal(env.SCRIPT_NAME, '/cgi-bin/qv/qvprobe.exe');
  assert.equal(env.REMOTE_ADDR, '127.0.0.1');
  assert.equal(env.SERVER_ADDR, '127.0.0.1');
  assert.equal(env.cwd, qv.scriptsDir);
});

test('the programs see the serve root as drive C: and the settings given at start', async () => {
  const env = await probe();
  assert.equal(env.QUORVEL_DRIVES, `C=${qv.root};D=/nonexistent-data`);
  assert.equal(env.QUORVEL_ANSI_CODEPAGE, '1252');
  assert.equal(qv.winPath(qv.installDir), 'C:\\qvinst');
});

test('nothing of the starting environment reaches the programs', async () => {
  const env = await probe();
  const names = env.names.split(',');
  // Only the CGI variables, the two settings above, the web server's PATH
  // and its own switch that trusts the programs' Content-Length.
  const quorvel = names.filter((n) => n.startsWith('QUORVEL_')).sort();
  assert.deepEqual(quorvel, ['QUORVEL_ANSI_CODEPAGE', 'QUORVEL_DRIVES']);
  for (const n of names) {
    assert.ok(/^(HTTP_|SERVER_|REMOTE_|REQUEST_|SCRIPT_|CONTEXT_|QUERY_STRING$|GATEWAY_INTERFACE$|DOCUMENT_ROOT$|PATH$|QUORVEL_|CONTENT_|ap_trust_cgilike_cl$)/.test(n),
      `unexpected variable ${n}`);
  }
});

test('the programs run as an unprivileged user when the server is started as root', async (t) => {
  const env = await probe();
  if (!runningAsRoot) {
    assert.equal(Number(env.euid), process.getuid());
    return;
  }
  assert.notEqual(Number(env.euid), 0);
  const wwwData = fs.readFileSync('/etc/passwd', 'utf8').split('\n')
    .map((l) => l.split(':')).find((f) => f[0] === 'www-data');
  assert.equal(Number(env.euid), Number(wwwData[2]));
});

test('nothing but the programs is served from the scripts folder', async () => {
  fs.writeFileSync(path.join(qv.scriptsDir, 'notes.txt'), 'not for the web');
  fs.writeFileSync(path.join(qv.scriptsDir, 'qvi', 'x.exe'), '#!/bin/sh\necho\n', { mode: 0o755 });
  for (const p of [
    'qvi/qvi.cfg', 'qvi/', 'qvi/x.exe', 'notes.txt', 'wtslob.dll', 'wtmdb.dll',
    '/cgi-bin/qv/', '/cgi-bin/',
  ]) {
    const res = await qv.get(p);
    assert.ok(res.status === 403 || res.status === 404, `${p}: ${res.status}`);
    assert.doesNotMatch(res.text, /not for the web|\x0F/);
  }
});

test('the installation directory and the serve root are not on the web', async () => {
  for (const p of [
    '/qvinst/', '/qvinst/cfg/general/quorvel.cfg', '/cgi-bin/../qvinst/cfg/general/quorvel.cfg',
    '/cgi-bin/qv/../../qvinst/cfg/user/dadmin/qvadm.cfg', '/apache/httpd.conf',
    '/cgi-bin/%2e%2e/qvinst/cfg/general/quorvel.cfg', '/shares/', '/qv/qvi.cfg',
  ]) {
    const res = await fetch(`${qv.base}${p}`, { redirect: 'manual' });
    assert.ok([400, 403, 404].includes(res.status), `${p}: ${res.status}`);
  }
});

test('the document root has no listings', async () => {
  fs.writeFileSync(path.join(qv.docroot, 'images', 'qv', 'qvimg', 'listed.gif'), 'GIF89a');
  const res = await qv.get('/images/qv/qvimg/');
  assert.ok(res.status === 403 || res.status === 404, `${res.status}`);
  assert.doesNotMatch(res.text, /listed\.gif/);
});

test('the programs may write where the installation changes, and only there', async () => {
  for (const folder of ['../../qvinst/log', '../../qvinst/qvtmp', '../../qvinst/cfg/general',
    '../../qvinst/cfg/user/user/susp', '../../qvinst/cfg/root/backup', '../../qvinst', '../../shares']) {
    assert.equal((await probe(`?touch=${folder}`)).touch, 'ok', folder);
  }
  if (!runningAsRoot) return;  // everything belongs to the one user then
  for (const folder of ['.', 'qvi', '../../qvinst/rsc', '../../qvinst/hlp', '../../htdocs/qv',
    '../../apache']) {
    assert.notEqual((await probe(`?touch=${folder}`)).touch, 'ok', folder);
  }
});

test('tests set up accounts, roots and permissions through the store', () => {
  fs.mkdirSync(path.join(qv.sharesDir, 'team'), { recursive: true });
  qv.addRoot('team', path.join(qv.sharesDir, 'team'), { uses: ['docs'] });
  qv.addPermission('docs', { root: 'team', path: 'docs', upload: '1', users: ['alice'] });
  qv.addAccount({ id: 'alice', password: 'wonder land', firstName: 'Alice', lastName: 'Lidell', permissions: ['docs'] });
  qv.addAccount({ type: 'admin', id: 'bob', password: 'b', suspended: true });
  qv.updateMain({ 3: '1' });

  const cfg = path.join(qv.installDir, 'cfg');
  const alice = readCfg(path.join(cfg, 'user', 'user', 'alice.cfg'));
  assert.deepEqual(alice.header.slice(0, 4), ['1004', '1.3.0', '9', '1']);
  assert.deepEqual(alice.captions.slice(0, 3), ['*User ID', '*Account Type', '*Password']);
  assert.equal(alice.properties[0], 'alice');
  assert.equal(alice.properties[2], qv.passwordEntry('wonder land'));
  assert.deepEqual(alice.rows, ['docs']);
  assert.equal(readCfg(path.join(cfg, 'user', 'admin', 'susp', 'bob.cfg')).properties[1], '1');
  assert.equal(readCfg(path.join(cfg, 'root', 'team.cfg')).properties[1], 'C:\\shares\\team');
  const docs = readCfg(path.join(cfg, 'perm', 'docs.cfg'));
  assert.deepEqual(docs.properties, ['docs', 'team', 'docs', '1', '1', '1', '', '', '']);
  assert.deepEqual(docs.rows, ['alice']);
  const main = readCfg(path.join(cfg, 'general', 'quorvel.cfg'));
  assert.deepEqual(main.properties.slice(0, 5), ['1', '1', '1', '1', 'eng']);
  assert.ok(fs.existsSync(path.join(cfg, 'general', 'backup', 'quorvel-1.cfg')));
  if (runningAsRoot) {
    assert.notEqual(fs.statSync(path.join(cfg, 'user', 'user', 'alice.cfg')).uid, 0);
  }
});
