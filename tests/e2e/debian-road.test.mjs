// The documented road on a Debian server's own Apache, as root, command by
// command: the first set-up block and the upgrade block of the section "On
// a Debian server's own Apache" of docs/serving.md, with /srv/quorvel,
// /var/www/html, /usr/lib/cgi-bin and /etc/apache2 under a temporary folder and Apache
// started as Debian runs it (as www-data, the document root, /cgi-bin/ for
// the scripts folder as serve-cgi-bin.conf gives it, the configuration
// files the guide enables, the drive table's default C=/) on a loopback
// port in place of the apt-get and service lines; every line runs under
// umask 077, with the programs' code page 65001 passed on. Each block runs
// twice, as after a step that failed, and Apache takes its configuration
// after each run (the log lines of Debian's files and of a site written by
// hand, with conditions of their own, included). The built-in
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
// The modules the guide's a2enmod lines enable.
const enabledModules = new Set();
let adminPassword;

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
    for (const m of line.matchAll(/\ba2enmod((?:\s+[\w-]+)+)/g)) {
      for (const name of m[1].trim().split(/\s+/)) enabledModules.add(name);
    }
    if (/^(apt-get|a2enmod|systemctl|service|apachectl|apache2ctl)\b/.test(line)) continue;
    const enable = /^a2enconf\s+([\w.-]+)$/.exec(line.trim());
    if (enable) {
      const apache2 = folders['/etc/apache2'];
      const name = `${enable[1].replace(/\.conf$/, '')}.conf`;
      assert.ok(fs.existsSync(path.join(apache2, 'conf-available', name)), `${line}: no conf-available/${name}`);
      // Run again, it says the file is enabled already and succeeds.
      const link = path.join(apache2, 'conf-enabled', name);
      if (!fs.existsSync(link)) fs.symlinkSync(path.join('..', 'conf-available', name), link);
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
    // UTF-8 names: the code page whose addresses grow longest (a Chinese
    // character is 3 bytes, 9 percent-encoded).
    env.QUORVEL_ANSI_CODEPAGE = '65001';
    // Under root's strictest mask: nothing the road lays out for the web
    // server's user may depend on a mask that leaves files open.
    const res = spawnSync('bash', ['-euo', 'pipefail', '-c', `umask 077\n${cmd}`], { cwd: sourceDir, env, encoding: 'utf8' });
    assert.equal(res.status, 0, `${line}\n${res.stdout}${res.stderr}`);
    outputs.push({ line, out: res.stdout });
  }
  return outputs;
}

// Debian's stock log lines, as installing apache2 leaves them: the formats
// of apache2.conf, the default site's access log and the log of the other
// virtual hosts.
const DEBIAN_LOG_FORMATS = `LogFormat "%v:%p %h %l %u %t \\"%r\\" %>s %O \\"%{Referer}i\\" \\"%{User-Agent}i\\"" vhost_combined
LogFormat "%h %l %u %t \\"%r\\" %>s %O \\"%{Referer}i\\" \\"%{User-Agent}i\\"" combined
LogFormat "%h %l %u %t \\"%r\\" %>s %O" common
`;
const debianSite = (docroot) => `<VirtualHost *:80>
\tServerAdmin webmaster@localhost
\tDocumentRoot ${docroot}
\tErrorLog \${APACHE_LOG_DIR}/error.log
\tCustomLog \${APACHE_LOG_DIR}/access.log combined
</VirtualHost>
`;
const DEBIAN_OTHER_VHOSTS = `# Define an access log for VirtualHosts that don't define their own logfile
CustomLog \${APACHE_LOG_DIR}/other_vhosts_access.log vhost_combined
`;

// The condition the guide's sed line gives a CustomLog line, as the serve
// command's scripts hold it.
const LOG_CONDITION = spawnSync('bash', ['-c', 'source tools/serve-common.sh && printf %s "$QV_LOG_CONDITION"'],
  { cwd: sourceDir, encoding: 'utf8' }).stdout;
// A site set up by hand before, whose log lines the sed line meets too:
// [as written, as the sed line leaves it], a directive continued over more
// lines (a "\" at a line's end) as its lines. A line with a condition of its
// own, quoted (the usual form) or not, is left as it is; the condition an
// earlier version of the guide added is replaced; a continued directive
// takes the condition on its last line. (Its virtual host is on a port the
// test's Apache does not listen on: it serves nothing.)
const OTHER_SITE_LOGS = [
  ['CustomLog ${APACHE_LOG_DIR}/hand_errors.log combined "expr=%{REQUEST_STATUS} -ge 400"'],
  ["CustomLog ${APACHE_LOG_DIR}/hand_single.log common 'expr=-z %{reqenv:nolog}'"],
  ['CustomLog ${APACHE_LOG_DIR}/hand_kept.log combined env=!dontlog'],
  ['CustomLog ${APACHE_LOG_DIR}/hand_earlier.log combined env=!quorvel',
    `CustomLog \${APACHE_LOG_DIR}/hand_earlier.log combined ${LOG_CONDITION}`],
  ['CustomLog ${APACHE_LOG_DIR}/hand_plain.log combined',
    `CustomLog \${APACHE_LOG_DIR}/hand_plain.log combined ${LOG_CONDITION}`],
  [['CustomLog ${APACHE_LOG_DIR}/hand_cont.log \\', 'combined'],
    ['CustomLog ${APACHE_LOG_DIR}/hand_cont.log \\', `combined ${LOG_CONDITION}`]],
  [['CustomLog ${APACHE_LOG_DIR}/hand_cont3.log \\', '"%h %l %u %t \\"%r\\" %>s" \\', 'env=!quorvel'],
    ['CustomLog ${APACHE_LOG_DIR}/hand_cont3.log \\', '"%h %l %u %t \\"%r\\" %>s" \\', LOG_CONDITION]],
  [['CustomLog ${APACHE_LOG_DIR}/hand_cont_kept.log \\', 'combined \\', '"expr=%{REQUEST_STATUS} -ge 400"']],
].map(([written, left = written]) => ({ written: [written].flat().join('\n\t\t'), left: [left].flat().join('\n') }));
const otherSite = () => `<VirtualHost *:80>
\tServerName other.invalid
${OTHER_SITE_LOGS.map((l) => `\t${l.written}\n`).join('')}</VirtualHost>
`;

function apacheConf(port) {
  const mods = '/usr/lib/apache2/modules';
  const a = path.join(tmp, 'apache');
  const apache2 = folders['/etc/apache2'];
  // The default site answers on the test's port as on Debian's port 80.
  const site = path.join(apache2, 'sites-available', '000-default.conf');
  fs.writeFileSync(site, fs.readFileSync(site, 'utf8').replace('<VirtualHost *:80>', `<VirtualHost *:${port}>`));
  const loaded = new Set(['mpm_prefork', 'authz_core', 'alias', 'cgi', 'dir', 'env', 'mime', 'setenvif']);
  const extra = [...enabledModules].filter((m) => !loaded.has(m))
    .map((m) => `LoadModule ${m}_module ${mods}/mod_${m}.so\n`).join('');
  return `Define APACHE_LOG_DIR "${a}/log"
ServerRoot "${a}"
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
LoadModule setenvif_module ${mods}/mod_setenvif.so
${extra}StartServers 2
TypesConfig /etc/mime.types
ErrorLog "${a}/error.log"
${DEBIAN_LOG_FORMATS}DocumentRoot "${folders['/var/www/html']}"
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
IncludeOptional "${apache2}/conf-enabled/*.conf"
IncludeOptional "${apache2}/sites-enabled/*.conf"
`;
}

// Makes a folder below the temporary one, every folder on the way open to
// every user as Debian's are, whatever the mask the test runs under.
function openFolder(dir) {
  fs.mkdirSync(dir, { recursive: true });
  for (let d = dir; d !== tmp; d = path.dirname(d)) fs.chmodSync(d, 0o755);
}

before(async () => {
  if (skip) return;
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qvdebian'));
  fs.chmodSync(tmp, 0o755);
  for (const system of ['/srv/quorvel', '/var/www/html', '/usr/lib/cgi-bin', '/etc/apache2']) {
    folders[system] = path.join(tmp, system);
  }
  // What installing apache2 leaves: the document root and the scripts folder.
  openFolder(folders['/var/www/html']);
  openFolder(folders['/usr/lib/cgi-bin']);
  const apache2 = folders['/etc/apache2'];
  for (const d of ['conf-available', 'conf-enabled', 'sites-available', 'sites-enabled']) {
    fs.mkdirSync(path.join(apache2, d), { recursive: true });
  }
  fs.writeFileSync(path.join(apache2, 'sites-available', '000-default.conf'), debianSite(folders['/var/www/html']));
  fs.symlinkSync('../sites-available/000-default.conf', path.join(apache2, 'sites-enabled', '000-default.conf'));
  fs.writeFileSync(path.join(apache2, 'sites-available', '010-other.conf'), otherSite());
  fs.symlinkSync('../sites-available/010-other.conf', path.join(apache2, 'sites-enabled', '010-other.conf'));
  fs.writeFileSync(path.join(apache2, 'conf-available', 'other-vhosts-access-log.conf'), DEBIAN_OTHER_VHOSTS);
  fs.symlinkSync('../conf-available/other-vhosts-access-log.conf',
    path.join(apache2, 'conf-enabled', 'other-vhosts-access-log.conf'));
  openFolder(path.join(tmp, 'srv'));
  fs.mkdirSync(path.join(tmp, 'apache', 'log'), { recursive: true });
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

// Apache's own check of the configuration (apache2ctl configtest).
function configTest(conf, after) {
  const res = spawnSync('apache2', ['-t', '-f', conf], { env: { PATH: '/usr/sbin:/usr/bin:/bin' }, encoding: 'utf8' });
  assert.equal(res.status, 0, `Apache refuses its configuration after ${after}:\n${res.stderr}`);
}

// The files of the test's /etc/apache2 by name, with their text (the
// enabled ones: the file each names).
function configFiles() {
  const apache2 = folders['/etc/apache2'];
  return Object.fromEntries(['conf-available', 'conf-enabled', 'sites-available', 'sites-enabled']
    .flatMap((d) => fs.readdirSync(path.join(apache2, d)).sort().map((f) => path.join(d, f)))
    .map((f) => {
      const file = path.join(apache2, f);
      return [f, fs.lstatSync(file).isSymbolicLink() ? `-> ${fs.readlinkSync(file)}` : fs.readFileSync(file, 'utf8')];
    }));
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
  adminPassword = password;

  const port = await freePort();
  const conf = path.join(tmp, 'apache', 'httpd.conf');
  fs.writeFileSync(conf, apacheConf(port));
  configTest(conf, 'the set-up');
  const apacheFiles = configFiles();
  // Every CustomLog line of Debian's files carries the condition once; the
  // other site's lines are as the table says (a directive continued over
  // more lines with its lines, each trimmed).
  const logLines = Object.values(apacheFiles).join('').split(/(?<!\\)\n/)
    .map((d) => d.split('\n').map((l) => l.trim()).join('\n'))
    .filter((l) => l.startsWith('CustomLog'));
  for (const l of logLines.filter((x) => /access\.log/.test(x))) assert.ok(l.endsWith(` ${LOG_CONDITION}`), l);
  for (const l of logLines) assert.equal(l.split(LOG_CONDITION).length, l.endsWith(LOG_CONDITION) ? 2 : 1, l);
  assert.deepEqual(logLines.filter((l) => /hand_/.test(l)), OTHER_SITE_LOGS.map((l) => l.left));

  // The set-up run again (after a failed step, or over a site set up
  // before) changes none of the web server's files, and Apache still takes
  // its configuration.
  const again = runBlock(setUp);
  assert.match(again.find((o) => /qvsetup deploy/.test(o.line)).out, /Configuration completed/);
  configTest(conf, 'the set-up run again');
  assert.deepEqual(configFiles(), apacheFiles);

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

  // The upgrade, run twice as well.
  for (const round of [1, 2]) {
    const outputs = runBlock(upgrade);
    assert.match(outputs.find((o) => /qvsetup backup/.test(o.line)).out, /Configuration backup completed/, `${round}`);
    assert.match(outputs.find((o) => /qvsetup deploy/.test(o.line)).out, /Configuration completed/, `${round}`);
    configTest(conf, `upgrade ${round}`);
  }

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

// The session stamps of a logged-on page (its address and, as the Referer,
// the address of every request the page makes) reach none of the logs:
// the programs' requests go to quorvel_access.log without query string and
// Referer, the server's own access logs leave them out, and an error logged
// for such a request does not name its Referer.
test('on the Debian road no session stamp reaches a log', { skip }, async () => {
  assert.ok(base, 'Apache runs with the road\'s configuration (the first test)');
  const logon = await post('/cgi-bin/qv/qvlogon.exe', { fcb: '7', ui: '1', pw: adminPassword, lng: 'eng', uuc: '0' });
  const m = handOff(logon.text);
  assert.ok(m, logon.text.slice(0, 400));
  const [, , , ui, ut, , pts, lf] = m;
  const session = `pts=${pts}&ui=${ui}&ut=${ut}&lf=${lf}&lng=eng&uuc=0`;
  const page = `${base}/cgi-bin/qv/qvdir.exe?${session}&fcb=13`;
  const request = async (p, init = {}) => {
    const res = await fetchOnce(new URL(p, base), { redirect: 'manual', ...init });
    await res.arrayBuffer();
    return res.status;
  };
  // The page's script include, with the stamps in its address.
  assert.equal(await request(`/cgi-bin/qv/qvjs.exe?${session}&fcb=104&ecc=3`, { headers: { referer: page } }), 200);
  // The page header's logo, whose address carries the stamps too.
  await request(`/cgi-bin/qv/qvimg.exe?img=l&${session}`, { headers: { referer: page } });
  // An image of the page.
  assert.equal(await request('/images/qv/qvimg/qvlogo30x60.gif', { headers: { referer: page } }), 200);
  // A request the program answers with nothing: Apache logs an error for it.
  const errorsBefore = logText('error.log');
  assert.equal(await request('/cgi-bin/qv/qvjs.exe', {
    method: 'POST', body: session, headers: { referer: page, 'content-type': 'application/x-www-form-urlencoded' },
  }), 500);
  // A page without stamps, as any other site's.
  assert.equal(await request('/qv/', { headers: { referer: `${base}/somewhere?q=1` } }), 200);

  await logged('access.log', /"GET \/qv\/ HTTP\/1\.1" 200 .*somewhere\?q=1/);
  const errors = logText('error.log');
  const emptyAnswer = /End of script output before headers: qvjs\.exe/;
  assert.doesNotMatch(errorsBefore, emptyAnswer);
  assert.match(errors, emptyAnswer, 'Apache logged an error for the empty answer');
  const logs = logText();
  for (const stamp of [lf, `pts=${pts}`, `lf=${lf}`]) {
    assert.ok(!logs.includes(stamp), `${stamp} in the logs:\n${logs}`);
  }
  const logDir = path.join(tmp, 'apache', 'log');
  const ours = fs.readFileSync(path.join(logDir, 'quorvel_access.log'), 'utf8');
  assert.match(ours, /"GET \/cgi-bin\/qv\/qvjs\.exe HTTP\/1\.1" 200/);
  assert.match(ours, /"GET \/images\/qv\/qvimg\/qvlogo30x60\.gif HTTP\/1\.1" 200/);
  assert.match(ours, /"POST \/cgi-bin\/qv\/qvlogon\.exe HTTP\/1\.1" 200/);
  const access = fs.readFileSync(path.join(logDir, 'access.log'), 'utf8');
  assert.doesNotMatch(access, /\/cgi-bin\/qv\/|qvimg/, 'the default log leaves the site\'s requests out');
  assert.match(access, /"GET \/qv\/ HTTP\/1\.1" 200 .*somewhere\?q=1/, 'and logs the rest as before');
});

// A folder 15 levels down a tree of Chinese names (85 characters each, the
// 255 bytes a name may have), near the path limit: the addresses the file
// manager page builds for its folder view and its header's images are far
// longer than Debian's default request line (8,190 bytes) and reach the
// programs. A request line over the limit is answered 414; no log holds a
// stamp of either.
test('on the Debian road every address the pages build reaches the programs, and no refused one is logged', { skip }, async () => {
  assert.ok(base, 'Apache runs with the road\'s configuration (the first test)');
  const names = [];
  let deep = path.join(tmp, 'deep');
  for (let i = 0; ; ++i) {
    const name = String.fromCodePoint(0x6587 + i).repeat(85);
    if (Buffer.byteLength(path.join(deep, name, 'x'.repeat(12))) >= 4000) break;
    deep = path.join(deep, name);
    names.push(name);
  }
  assert.ok(names.length >= 14, `${names.length} levels`);
  openFolder(deep);
  fs.writeFileSync(path.join(deep, '文件.txt'), 'deep\n', { mode: 0o644 });

  const logon = await post('/cgi-bin/qv/qvlogon.exe', { fcb: '7', ui: '1', pw: adminPassword, lng: 'eng', uuc: '0' });
  const m = handOff(logon.text);
  assert.ok(m, logon.text.slice(0, 400));
  const [, , , ui, ut, , pts, lf] = m;
  // The file manager opens the deepest folder from its parent, as a click does.
  const parent = ['C:', ...path.dirname(deep).split('/').filter(Boolean)];
  const fields = { pts, ui, ut, fcb: '92', lf, lng: 'eng', uuc: '0', dfdrttp: '4', dfdrtpa: 'C',
    dfdrpr: parent.slice(0, -1).join('/'), dfdrcn: parent.at(-1), dfdrsk: '', ddrlst: `057${names.at(-1)}` };
  const res = await fetchOnce(new URL('/cgi-bin/qv/qvfile.exe', base), {
    method: 'POST', redirect: 'manual', body: new URLSearchParams(fields).toString(),
    headers: { 'content-type': 'application/x-www-form-urlencoded' },
  });
  const page = Buffer.from(await res.arrayBuffer()).toString('utf8');
  assert.equal(res.status, 200);
  const built = [...page.matchAll(/SRC="((?:qvdir|qvimg)\.exe\?[^"]*)"/g)].map((a) => a[1].replace(/&amp;/g, '&'));
  assert.equal(built.filter((a) => a.startsWith('qvdir.exe?')).length, 1, page.slice(0, 2000));
  assert.equal(built.filter((a) => a.startsWith('qvimg.exe?')).length, 2, page.slice(0, 2000));
  const referer = `${base}/cgi-bin/qv/qvfile.exe`;
  for (const address of built) {
    assert.ok(address.toLowerCase().includes(encodeURIComponent(names.at(-1)).toLowerCase()), address.slice(0, 300));
    const line = `GET /cgi-bin/qv/${address} HTTP/1.1`.length;
    assert.ok(line > 8190 && line < 16384, `${line} bytes`);
    const answer = await fetchOnce(new URL(`/cgi-bin/qv/${address}`, base), { redirect: 'manual', headers: { referer } });
    const body = Buffer.from(await answer.arrayBuffer());
    // The logo's program answers with the image's address (302).
    assert.equal(answer.status, address.startsWith('qvimg.exe?') ? 302 : 200, `${address.slice(0, 40)}: ${answer.status}`);
    if (address.startsWith('qvdir.exe?')) {
      assert.match(body.toString('utf8'), /NAME="ddrlst" SIZE="15PX" VALUE="077文件\.txt"/);
    }
  }
  // One byte over the limit, and far over it.
  const session = `pts=${pts}&ui=${ui}&ut=${ut}&lf=${lf}&lng=eng&uuc=0&fcb=13`;
  // Apache takes a line one byte longer than its LimitRequestLine (130048).
  const room = 130049 - `GET /cgi-bin/qv/qvdir.exe?${session}&x= HTTP/1.1`.length;
  for (const extra of [room + 1, 1024 * 1024]) {
    const address = `/cgi-bin/qv/qvdir.exe?${session}&x=${'a'.repeat(extra)}`;
    const answer = await fetchOnce(new URL(address, base), { redirect: 'manual', headers: { referer } });
    await answer.arrayBuffer();
    assert.equal(answer.status, 414, `${extra}`);
  }
  // A Referer longer than a header field may be (8,190 bytes): refused with
  // 400 once the request line, stamps and all, was read.
  const longReferer = `${base}/cgi-bin/qv/qvdir.exe?${session}&x=${'a'.repeat(9000)}`;
  const refused = await fetchOnce(new URL(`/cgi-bin/qv/qvimg.exe?img=l&${session}`, base), {
    redirect: 'manual', headers: { referer: longReferer },
  });
  await refused.arrayBuffer();
  assert.equal(refused.status, 400);
  // And the longest line taken reaches the program.
  const qvdirAnswered = /"GET \/cgi-bin\/qv\/qvdir\.exe HTTP\/1\.1" 200/;
  const answeredBefore = loggedCount('quorvel_access.log', qvdirAnswered);
  const longest = `/cgi-bin/qv/qvdir.exe?${session}&x=${'a'.repeat(room)}`;
  const taken = await fetchOnce(new URL(longest, base), { redirect: 'manual', headers: { referer } });
  await taken.arrayBuffer();
  assert.notEqual(taken.status, 414);
  assert.notEqual(taken.status, 500);

  // Every request's line is written before the logs are looked at.
  await logged('quorvel_access.log', qvdirAnswered, answeredBefore + 1);
  await logged('quorvel_access.log', /"- - HTTP\/1\.0" 414/, 2);
  await logged('quorvel_access.log', /"GET \/cgi-bin\/qv\/qvimg\.exe HTTP\/1\.1" 400/);
  const logs = logText();
  for (const stamp of [lf, `pts=${pts}`, `lf=${lf}`]) {
    assert.ok(!logs.includes(stamp), `${stamp} in the logs:\n${logs.slice(0, 4000)}`);
  }
  assert.doesNotMatch(logs, /[?&](pts|lf)=/);
  const ours = fs.readFileSync(path.join(tmp, 'apache', 'log', 'quorvel_access.log'), 'utf8');
  assert.match(ours, /"GET \/cgi-bin\/qv\/qvdir\.exe HTTP\/1\.1" 200/);
  assert.equal((ours.match(/"- - HTTP\/1\.0" 414/g) ?? []).length, 2, ours);
  assert.match(ours, /"GET \/cgi-bin\/qv\/qvimg\.exe HTTP\/1\.1" 400/);
});

// How many lines of the road's Apache log <name> match re.
function loggedCount(name, re) {
  const file = path.join(tmp, 'apache', 'log', name);
  const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
  return text.split('\n').filter((l) => re.test(l)).length;
}

// Waits until the log <name> holds count lines that match re: Apache
// writes a request's line once it has answered it. Bounded (a minute).
async function logged(name, re, count = 1) {
  const deadline = Date.now() + 60000;
  while (loggedCount(name, re) < count && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
}

// The logs the road's Apache writes (every one, or those of the given
// name: the server's and the site's), as one text.
function logText(name) {
  const logDir = path.join(tmp, 'apache', 'log');
  const files = [path.join(tmp, 'apache', 'error.log'), ...fs.readdirSync(logDir).map((f) => path.join(logDir, f))]
    .filter((f) => (!name || path.basename(f) === name) && fs.existsSync(f));
  return files.map((f) => `${f}:\n${fs.readFileSync(f, 'utf8')}`).join('\n');
}
