// The documented road on a Debian server's own Apache, as root, command by
// command: the first set-up block and the upgrade block of the section "On
// a Debian server's own Apache" of docs/serving.md, with /srv/quorvel,
// /var/www/html, /usr/lib/cgi-bin and /etc/apache2 under a temporary folder and Apache
// started as Debian runs it (as www-data, the document root, /cgi-bin/ for
// the scripts folder as serve-cgi-bin.conf gives it, the configuration
// files the guide enables, the drive table's default C=/) on a loopback
// port in place of the apt-get and service lines; every line runs under
// umask 077. The built-in
// administrator logs on and saves a configuration page through the site
// before and after the upgrade; the settings stay and every configuration
// file keeps its owner and mode. Of the scripts folder only the programs
// answer.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sourceDir, buildDir, readCfg, decodeAnsi, freePort, startApache, fetchOnce } from './lib/quorvel.mjs';

const runningAsRoot = process.getuid() === 0;
const wwwData = fs.readFileSync('/etc/passwd', 'utf8').split('\n').map((l) => l.split(':'))
  .find((f) => f[0] === 'www-data');
const skip = !runningAsRoot ? 'the road is taken as root' : !wwwData ? 'no www-data user' : false;

let tmp;
let apache;
let base;
const folders = {};

// The sh blocks of the serving guide's Debian section: [set-up, upgrade].
function guideBlocks() {
  const guide = fs.readFileSync(path.join(sourceDir, 'docs', 'serving.md'), 'utf8');
  const from = guide.indexOf("\n## On a Debian server's own Apache\n");
  assert.ok(from >= 0, 'docs/serving.md has its Debian section');
  const end = guide.indexOf('\n## ', from + 1);
  const section = guide.slice(from, end < 0 ? guide.length : end);
  return [...section.matchAll(/```sh\n([\s\S]*?)```/g)].map((m) => m[1].split('\n').filter((l) => l.trim()));
}

// Runs the lines of a block with the three folders and the build moved to
// the test's; the package manager's and the service manager's lines are
// the test's own Apache, and a2enconf links the file into the test's
// conf-enabled as it does into Debian's. Returns the output of each line.
function runBlock(lines) {
  const outputs = [];
  for (const line of lines) {
    if (/^(apt-get|a2enmod|systemctl|service|apachectl|apache2ctl)\b/.test(line)) continue;
    const enable = /^a2enconf\s+([\w.-]+)$/.exec(line.trim());
    if (enable) {
      const apache2 = folders['/etc/apache2'];
      const name = `${enable[1].replace(/\.conf$/, '')}.conf`;
      assert.ok(fs.existsSync(path.join(apache2, 'conf-available', name)), `${line}: no conf-available/${name}`);
      fs.symlinkSync(path.join('..', 'conf-available', name), path.join(apache2, 'conf-enabled', name));
      outputs.push({ line, out: '' });
      continue;
    }
    assert.doesNotMatch(line, /^a2en|^a2dis/, `${line}: not a command the test can follow`);
    let cmd = line;
    for (const [system, ours] of Object.entries(folders)) {
      cmd = cmd.replaceAll(`C:${system.replaceAll('/', '\\')}`, `C:${ours.replaceAll('/', '\\')}`);
      cmd = cmd.replaceAll(system, ours);
    }
    // Nothing of the block reaches this machine's own Apache set-up.
    assert.doesNotMatch(cmd, /(^|[\s>'"])\/etc\/apache2/, `${line}: left pointing at /etc/apache2`);
    cmd = cmd.replace(/(^|\s)build\//g, `$1${buildDir}/`).replace(/(\s)build(\s)/g, `$1${buildDir}$2`);
    const env = { ...process.env };
    for (const name of ['QUORVEL_DRIVES', 'QUORVEL_ADMIN_PASSWORD', 'QUORVEL_EXTRA_DRIVES', 'QUORVEL_MAX_UPLOAD']) delete env[name];
    // Under root's strictest mask: nothing the road lays out for the web
    // server's user may depend on a mask that leaves files open.
    const res = spawnSync('bash', ['-euo', 'pipefail', '-c', `umask 077\n${cmd}`], { cwd: sourceDir, env, encoding: 'utf8' });
    assert.equal(res.status, 0, `${line}\n${res.stdout}${res.stderr}`);
    outputs.push({ line, out: res.stdout });
  }
  return outputs;
}

function apacheConf(port) {
  const mods = '/usr/lib/apache2/modules';
  const a = path.join(tmp, 'apache');
  return `ServerRoot "${a}"
ServerName 127.0.0.1
Listen 127.0.0.1:${port}
PidFile "${a}/httpd.pid"
DefaultRuntimeDir "${a}"
Mutex file:${a} default
User www-data
Group www-data
LoadModule mpm_prefork_module ${mods}/mod_mpm_prefork.so
LoadModule authz_core_module ${mods}/mod_authz_core.so
LoadModule alias_module ${mods}/mod_alias.so
LoadModule cgi_module ${mods}/mod_cgi.so
LoadModule dir_module ${mods}/mod_dir.so
LoadModule env_module ${mods}/mod_env.so
LoadModule mime_module ${mods}/mod_mime.so
StartServers 2
TypesConfig /etc/mime.types
ErrorLog "${a}/error.log"
DocumentRoot "${folders['/var/www/html']}"
DirectoryIndex index.html
<Directory />
    Require all denied
</Directory>
<Directory "${folders['/var/www/html']}">
    Require all granted
</Directory>
ScriptAlias /cgi-bin/ "${folders['/usr/lib/cgi-bin']}/"
<Directory "${folders['/usr/lib/cgi-bin']}">
    AllowOverride None
    Options +ExecCGI -MultiViews +SymLinksIfOwnerMatch
    Require all granted
</Directory>
IncludeOptional "${folders['/etc/apache2']}/conf-enabled/*.conf"
`;
}

before(async () => {
  if (skip) return;
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qvdebian'));
  fs.chmodSync(tmp, 0o755);
  for (const system of ['/srv/quorvel', '/var/www/html', '/usr/lib/cgi-bin', '/etc/apache2']) {
    folders[system] = path.join(tmp, system);
  }
  // What installing apache2 leaves: the document root and the scripts folder.
  fs.mkdirSync(folders['/var/www/html'], { recursive: true, mode: 0o755 });
  fs.mkdirSync(folders['/usr/lib/cgi-bin'], { recursive: true, mode: 0o755 });
  for (const d of ['conf-available', 'conf-enabled']) fs.mkdirSync(path.join(folders['/etc/apache2'], d), { recursive: true });
  fs.mkdirSync(path.join(tmp, 'srv'), { mode: 0o755 });
  fs.mkdirSync(path.join(tmp, 'apache'));
});
after(async () => {
  await apache?.stop();
  if (tmp && !process.env.QV_E2E_KEEP) fs.rmSync(tmp, { recursive: true, force: true });
});

const get = async (p) => {
  const res = await fetchOnce(new URL(p, base), { redirect: 'manual' });
  return { status: res.status, text: decodeAnsi(Buffer.from(await res.arrayBuffer())) };
};
const post = async (p, fields) => {
  const res = await fetchOnce(new URL(p, base), {
    method: 'POST', redirect: 'manual', body: new URLSearchParams(fields).toString(),
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
  });
  return { status: res.status, text: decodeAnsi(Buffer.from(await res.arrayBuffer())) };
};
const handOff = (text) => /top\.(to_\w+)\(top\.document\.(\w+), '([^']*)', '([^']*)', '([^']*)', '([^']*)', '([^']*)'\)/.exec(text);
const SAVED = '&nbsp;The following data has been saved.</FONT>';

// The built-in administrator logs on at the site and saves the logon types
// page with the given rights; resolves to the page.
async function logOnAndSaveLogonTypes(password, rights) {
  const entry = await get('/cgi-bin/qv/qv.exe?lng=eng');
  assert.equal(entry.status, 200);
  assert.doesNotMatch(entry.text, /QVERR|QVEER/, 'the entry page reads the configuration');
  const logon = await post('/cgi-bin/qv/qvlogon.exe', { fcb: '7', ui: '1', pw: password, lng: 'eng', uuc: '0' });
  const m = handOff(logon.text);
  assert.equal(m?.[1], 'to_settings', logon.text.slice(0, 400));
  const [, , , ui, ut, , pts, lf] = m;
  const fields = [['ui', ui], ['ut', ut], ['fcb', '56'], ['pts', pts], ['lf', lf], ['lng', 'eng'], ['uuc', '0'],
    ...rights.map((r) => ['clgn', r])];
  const saved = await post('/cgi-bin/qv/qvcfg.exe', fields);
  assert.ok(saved.text.includes(SAVED), saved.text.slice(0, 400));
}

function ownerAndMode(file) {
  const st = fs.statSync(file);
  return { uid: st.uid, gid: st.gid, mode: (st.mode & 0o7777).toString(8) };
}

test('the documented Debian set-up and upgrade keep the site working for www-data', { skip, timeout: 280000 }, async () => {
  const [setUp, upgrade] = guideBlocks();
  assert.ok(setUp && upgrade, 'the section has a set-up block and an upgrade block');
  assert.ok(setUp.some((l) => /service apache2 restart/.test(l)), 'the set-up restarts Apache without systemd too');

  const first = runBlock(setUp);
  const deployed = first.find((o) => /qvsetup deploy/.test(o.line)).out;
  assert.match(deployed, /Configuration completed/);
  const password = /password (\S+) \(shown this once\)/.exec(deployed)?.[1];
  assert.ok(password, deployed);

  const port = await freePort();
  const conf = path.join(tmp, 'apache', 'httpd.conf');
  fs.writeFileSync(conf, apacheConf(port));
  apache = await startApache(conf, {
    pidFile: path.join(tmp, 'apache', 'httpd.pid'), port, errorLog: path.join(tmp, 'apache', 'error.log'),
  });
  base = `http://127.0.0.1:${port}`;
  assert.equal((await get('/qv/')).status, 200);
  // Administrators and anonymous visitors may log on; users may not.
  await logOnAndSaveLogonTypes(password, ['1', '3']);

  const inst = folders['/srv/quorvel'];
  const cfgFiles = ['cfg/general/quorvel.cfg', 'cfg/user/dadmin/qvadm.cfg', 'cfg/user/anony/qvan.cfg'];
  const before = Object.fromEntries(cfgFiles.map((f) => [f, ownerAndMode(path.join(inst, f))]));
  for (const f of cfgFiles) assert.equal(before[f].uid, Number(wwwData[2]), f);
  const rootBefore = ownerAndMode(inst);
  const adminBefore = fs.readFileSync(path.join(inst, 'cfg/user/dadmin/qvadm.cfg'));

  const outputs = runBlock(upgrade);
  assert.match(outputs.find((o) => /qvsetup backup/.test(o.line)).out, /Configuration backup completed/);
  assert.match(outputs.find((o) => /qvsetup deploy/.test(o.line)).out, /Configuration completed/);

  for (const f of cfgFiles) assert.deepEqual(ownerAndMode(path.join(inst, f)), before[f], f);
  assert.deepEqual(ownerAndMode(inst), rootBefore);
  assert.deepEqual(fs.readFileSync(path.join(inst, 'cfg/user/dadmin/qvadm.cfg')), adminBefore);
  const main = readCfg(path.join(inst, 'cfg/general/quorvel.cfg'));
  assert.deepEqual(main.properties.slice(1, 4), ['1', '0', '1'], 'the logon types saved before the upgrade');
  // The site answers, the administrator logs on and saves again.
  assert.equal((await get('/qv/')).status, 200);
  await logOnAndSaveLogonTypes(password, ['1', '2']);
  assert.deepEqual(readCfg(path.join(inst, 'cfg/general/quorvel.cfg')).properties.slice(1, 4), ['1', '1', '0']);
  const entry = await get('/cgi-bin/qv/qv.exe?lng=eng');
  // Administrators' and users' logon frame, no anonymous one: the saved page.
  assert.match(entry.text, /qvlogon\.exe\?fcb=3&/);
  assert.doesNotMatch(entry.text, /qvlogon\.exe\?fcb=6&/);
});

test('on the Debian road Apache runs the programs and refuses the rest of the scripts folder', { skip }, async () => {
  assert.ok(base, 'Apache runs with the road\'s configuration (the test before)');
  const scripts = path.join(folders['/usr/lib/cgi-bin'], 'qv');
  // What the deployment left there besides the programs.
  for (const p of ['wtslob.dll', 'wtmdb.dll', 'qvi/qvi.cfg']) {
    assert.ok(fs.existsSync(path.join(scripts, p)), `${p} deployed`);
    assert.equal((await get(`/cgi-bin/qv/${p}`)).status, 403, p);
  }
  // A file put there by hand is refused as well.
  fs.writeFileSync(path.join(scripts, 'notes.txt'), 'notes\n', { mode: 0o755 });
  try {
    assert.equal((await get('/cgi-bin/qv/notes.txt')).status, 403);
  } finally {
    fs.rmSync(path.join(scripts, 'notes.txt'));
  }
  for (const p of ['qv.exe?lng=eng', 'qvabout.exe', 'qvhlp.exe?htpc=index&lng=eng']) {
    const res = await get(`/cgi-bin/qv/${p}`);
    assert.equal(res.status, 200, p);
    assert.doesNotMatch(res.text, /QVERR/, p);
  }
});
