// End-to-end test helper: lays out a fresh serve root in a temporary folder
// with the same scripts as the README's serve command (tools/layout.sh: the
// installation package installed and deployed with the wizard's code;
// tools/apache-conf.sh), starts Apache on a free loopback port, and stops it
// again.
//
//   import { startQuorvel } from './lib/quorvel.mjs';
//   const qv = await startQuorvel();          // in before()
//   const res = await qv.get('qv.exe?lng=eng');
//   await qv.stop();                          // in after()
//
// Settings: QV_BUILD_DIR (default <repo>/build), QV_E2E_KEEP=1 keeps the
// serve root of every run (its path is printed).
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Ends a server started in its own process group: its standard input is
// closed (it stops on that), and the group is killed if it is still there
// after ten seconds.
async function endChild(child) {
  const exited = new Promise((r) => child.once('exit', r));
  child.stdin.end();
  const timer = setTimeout(() => {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
  }, 10000);
  await exited;
  clearTimeout(timer);
}

export const sourceDir = process.env.QV_SOURCE_DIR || path.resolve(here, '../../..');
export const buildDir = process.env.QV_BUILD_DIR || path.join(sourceDir, 'build');
export const binDir = process.env.QV_BIN_DIR || path.join(buildDir, 'bin');
export const testBinDir = path.join(buildDir, 'tests');

/**
 * The serve and test commands build into <source>/build: a test that runs
 * them runs only against that build. Otherwise it skips the test (saying
 * why) and returns true.
 */
export function skippedUnlessSourceBuild(t) {
  if (path.resolve(buildDir) === path.join(sourceDir, 'build')) return false;
  t.skip('the serve and test commands build into <source>/build, not the build under test');
  return true;
}

/**
 * The deliverables of package/deliverables.txt by kind, in the list's
 * order: { program: ['qv.exe', ...], library: [...], desktop: [...],
 * language: [...] }.
 */
export const deliverables = { program: [], library: [], desktop: [], language: [] };
for (const line of fs.readFileSync(path.join(sourceDir, 'package', 'deliverables.txt'), 'utf8').split('\n')) {
  const [kind, file] = line.trim().split(/\s+/);
  if (kind && !kind.startsWith('#')) deliverables[kind].push(file);
}
/** The CGI programs, in the order the wizard deploys them. */
export const PROGRAMS = deliverables.program;

// Everything the tests run is built: a test file that uses this helper
// fails at once, naming what is missing, rather than passing untested.
const required = [
  ...Object.values(deliverables).flat().map((file) => path.join(binDir, file)),
  ...['qvcfgwrite', 'qvstamp', 'qvprobe.exe', 'qvlobcgi.exe'].map((file) => path.join(testBinDir, file)),
  path.join(buildDir, 'tools', 'qvsetup'),
];
const missing = required.filter((file) => !fs.existsSync(file));
if (missing.length) {
  throw new Error(`not built: ${missing.join(', ')} (build everything first: cmake --build ${buildDir})`);
}

const running = new Set();
process.on('exit', () => {
  for (const child of running) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
  }
});

// The PATH Apache is started with: the caller's, with the sbin folders where
// Debian keeps apache2, which a normal user's PATH leaves out.
const APACHE_PATH = [...new Set([
  ...(process.env.PATH || '/usr/bin:/bin').split(':').filter(Boolean), '/usr/local/sbin', '/usr/sbin', '/sbin',
])].join(':');

const APACHE_WATCHDOG = `
exec 3<&0
apache2 -DFOREGROUND -f "$1" 3<&- &
pid=$!
trap '' TERM
{ read -r _ <&3 || true; kill -TERM "$pid" 2>/dev/null; } &
watchdog=$!
wait "$pid"
status=$?
kill -KILL "$watchdog" 2>/dev/null
exit $status
`;

// Files the test writes become the web server's when it runs as www-data
// (or as the owner given).
function handToServer(target, owner = 'www-data') {
  if (process.getuid() !== 0 || !owner) return;
  execFileSync('chown', ['-R', `${owner}:`, target]);
}

// The test tools that run as the web server's user (build/tests/qvstamp
// ...), where that user can run them: a checkout in a home folder (Debian
// makes root's and every adduser's 0700) lies out of its reach. When we are
// root, a tool is copied, once per test process, into a folder of this
// process's own that every user may enter, with the libraries it loads
// beside it as in the build (found through $ORIGIN/../bin). Returns the
// path to run.
let serverToolsDir;
export function serverTool(name) {
  if (process.getuid() !== 0) return path.join(testBinDir, name);
  if (!serverToolsDir) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-e2e-tools-'));
    process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
    for (const d of ['', 'tests', 'bin']) {
      fs.mkdirSync(path.join(dir, d), { recursive: true });
      fs.chmodSync(path.join(dir, d), 0o755);
    }
    for (const library of deliverables.library) {
      fs.copyFileSync(path.join(binDir, library), path.join(dir, 'bin', library));
      fs.chmodSync(path.join(dir, 'bin', library), 0o644);
    }
    serverToolsDir = dir;
  }
  const copy = path.join(serverToolsDir, 'tests', name);
  if (!fs.existsSync(copy)) {
    fs.copyFileSync(path.join(testBinDir, name), copy);
    fs.chmodSync(copy, 0o755);
  }
  return copy;
}

/**
 * The start of a command line (an array: the command follows) that runs
 * the command, as root, in a mount namespace of its own where the folder
 * `cover` is an empty one of the given mode (a tmpfs) that holds only the
 * folder `keep` (below it, at its own path); nothing of the machine
 * changes. With mode 0700 it shows a checkout in a home folder out of the
 * web server's user's reach; with 0755 it shows one in reach of a user who
 * could not enter the home folder it lies in.
 */
export function coveredView(cover, mode, keep) {
  const script = `set -e
umask 022
stash=$(mktemp -d)
mount --bind "$2" "$stash"
mount -t tmpfs -o "mode=$3" qv-cover "$1"
mkdir -p "$2"
mount --bind "$stash" "$2"
umount "$stash"
rmdir "$stash"
shift 3
exec "$@"`;
  return ['unshare', '--mount', '--propagation', 'private', 'bash', '-c', script, 'covered', cover, keep, mode];
}

// The user and group ids the web server's programs run as (options for
// spawn): www-data when we are root, else ourselves.
function serverIds() {
  if (process.getuid() !== 0) return {};
  const entry = fs.readFileSync('/etc/passwd', 'utf8').split('\n')
    .map((l) => l.split(':')).find((f) => f[0] === 'www-data');
  return entry ? { uid: Number(entry[2]), gid: Number(entry[3]) } : {};
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

function sleep(ms) {
  return new Promise((r) => setTimeout(r, ms));
}

// Decodes a page: the programs write ANSI (Windows-1252) bytes.
export function decodeAnsi(bytes) {
  try {
    return new TextDecoder('windows-1252').decode(bytes);
  } catch {
    return Buffer.from(bytes).toString('latin1');
  }
}

// fetch on a connection of the request's own, closed after its answer.
// The synchronous helpers (updateMain, writeCfg, runLayout ...) block the
// event loop, which then misses the server's close of an idle kept-alive
// connection: a request sent on it next fails ("fetch failed", the other
// side closed, or reset, or a broken pipe) before anything was served. A
// fresh connection for each request is never one the server has closed.
export function fetchOnce(target, init = {}) {
  const headers = new Headers(init.headers);
  headers.set('connection', 'close');
  return fetch(target, { ...init, headers });
}

// A response reduced to what tests look at; redirects are not followed.
async function toResult(res) {
  const body = Buffer.from(await res.arrayBuffer());
  return {
    status: res.status,
    headers: res.headers,
    location: res.headers.get('location'),
    body,
    text: decodeAnsi(body),
  };
}

/**
 * Reads a configuration file (native path) into
 * { header: [T, V, P, D1, ...], properties: [...], captions: [...], rows: [...] }.
 * Values are decoded from ANSI.
 */
export function readCfg(file) {
  const out = { header: [], properties: [], captions: [], rows: [] };
  for (const line of decodeAnsi(fs.readFileSync(file)).split('\r\n')) {
    const a = line.indexOf('\x0F');
    const b = line.indexOf('\x10');
    if (line === '' || line.startsWith('#') || a < 0 || b < a) continue;
    const section = line[0];
    const index = Number(line.slice(1, a));
    const value = line.slice(b + 1).trim();
    if (section === '0') out.header[index] = value;
    if (section === '1') {
      out.properties[index] = value;
      out.captions[index] = line.slice(a + 1, b);
    }
    if (section === '2') out.rows[index] = value;
  }
  return out;
}

/**
 * Runs tools/layout.sh on a root (a native folder) with the given
 * environment on top of ours. Returns { status, stdout, stderr }.
 */
export function runLayout(root, env = {}) {
  const res = spawnSync(path.join(sourceDir, 'tools', 'layout.sh'), [root, buildDir], {
    env: { ...process.env, ...env }, encoding: 'utf8',
  });
  return { status: res.status, stdout: res.stdout, stderr: res.stderr };
}

/**
 * The configuration of a laid-out serve root, written through the
 * configuration store's own writer (build/tests/qvcfgwrite) with the
 * environment given; when we are root, the files written go to the owner
 * given (default: the web server's user www-data). startQuorvel's result
 * holds these functions.
 */
export function siteConfig(root, { env = process.env, owner = 'www-data' } = {}) {
  const cfgTool = (args) => {
    try {
      return execFileSync(path.join(testBinDir, 'qvcfgwrite'), args, {
        env: { ...env, QUORVEL_DRIVES: `C=${root}` }, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
      });
    } catch (e) {
      throw new Error(`qvcfgwrite ${args.slice(0, 3).join(' ')} failed: ${e.stderr || ''}`);
    }
  };
  const qv = {
    winPath(native) {
      const rel = path.relative(root, native);
      if (rel.startsWith('..') || path.isAbsolute(rel)) throw new Error(`${native} is not under the serve root`);
      return `C:\\${rel.split(path.sep).join('\\')}`;
    },
    passwordEntry(password) {
      return cfgTool(['entry', password]).trim();
    },
    writeCfg(folder, name, kind, properties, rows = [], { backup = false } = {}) {
      const args = ['write', `C:\\qvinst\\${folder}`, name, String(kind), backup ? '1' : '0',
        ...properties.map((v) => String(v ?? ''))];
      if (rows.length) args.push('--', ...rows.map(String));
      cfgTool(args);
      handToServer(path.join(root, 'qvinst', 'cfg'), owner);
    },
    addAccount({
      type = 'user', id, password, language = 'eng', home = '', firstName = '', lastName = '',
      department = '', permissions = [], suspended = false,
    }) {
      const folder = `cfg\\user\\${type === 'admin' ? 'admin' : 'user'}${suspended ? '\\susp' : ''}`;
      qv.writeCfg(folder, id, 1004, [
        id, type === 'admin' ? '1' : '2', qv.passwordEntry(password), '20240101', firstName, lastName,
        language, home, department,
      ], permissions);
    },
    addRoot(alias, nativeFolder, { uses = [] } = {}) {
      qv.writeCfg('cfg\\root', alias, 1006, [alias, qv.winPath(nativeFolder), ''], uses);
    },
    addPermission(alias, {
      root: rootAlias, path: sub = '', download = '1', upload = '', read = '1', write = '',
      execute = '', move = '', users = [],
    }) {
      qv.writeCfg('cfg\\perm', alias, 1007,
        [alias, rootAlias, sub, download, upload, read, write, execute, move], users);
    },
    updateMain(changes) {
      const main = readCfg(path.join(root, 'qvinst', 'cfg', 'general', 'quorvel.cfg'));
      const properties = Array.from({ length: 13 }, (_, i) => main.properties[i] ?? '');
      for (const [index, value] of Object.entries(changes)) properties[Number(index)] = value;
      qv.writeCfg('cfg\\general', 'quorvel', 1001, properties, [], { backup: true });
    },
  };
  return qv;
}

/**
 * Lays out a serve root and starts Apache on it.
 * options:
 *   adminPassword  the built-in administrator's password (default: random)
 *   programs       extra native paths of programs to copy into the
 *                  scripts folder (e.g. a test CGI from build/tests)
 *   env            extra environment for the layout and configuration
 *                  scripts (e.g. { QUORVEL_ANSI_CODEPAGE: '1252' })
 * Returns an object with:
 *   base           "http://127.0.0.1:<port>"
 *   port, root, installDir, docroot, scriptsDir (<root>/cgi-bin/qv), sharesDir
 *   adminPassword
 *   url(p)         absolute URL of a program path relative to /cgi-bin/qv/
 *                  ("qv.exe?refn=10002"), or of a site path ("/qv/")
 *   get(p, init), post(p, fields, init)   fetch without following redirects
 *   winPath(native) the Windows path the programs see for a native path
 *   errorLog()     Apache's error log so far
 *   stop()         stops Apache (and removes the root unless QV_E2E_KEEP)
 * and, to set up what a test needs through the configuration store's own
 * writer (build/tests/qvcfgwrite):
 *   passwordEntry(password)              the stored entry ("01<md5>")
 *   writeCfg(folder, name, kind, properties, rows, { backup })
 *                  folder relative to the installation directory
 *                  ("cfg\\root"); properties in the kind's order
 *   addAccount({ type: 'user'|'admin', id, password, language, home,
 *                firstName, lastName, department, permissions, suspended })
 *   addRoot(alias, nativeFolder, { uses })
 *   addPermission(alias, { root, path, download, upload, read, write,
 *                          execute, move, users })
 *   updateMain({ <index>: value, ... })  changes the main configuration
 *   restoreMain({ <index>: value, ... })  puts the set-up's main
 *                  configuration back, then applies the changes given
 *   shareWithUser(alias, name, { id, password })  shares/<name> as root
 *                  <alias>, permission <alias>RW, a user holding it
 *   session(ui, ut, fcb, ageMs)  a logged-on page's session fields
 *                  (build/tests/qvstamp)
 * and, to run a program as the web server would but with CGI variables of
 * the test's choosing (a client that is not on the server, a method Apache
 * would not pass on):
 *   runCgi(name, { method, query, body, remoteAddr, serverAddr, env })
 *                  runs <scriptsDir>/<name> directly (as the web server's
 *                  user when run as root); resolves to { status, headers,
 *                  body, text, raw } where raw is the whole standard output
 */
export async function startQuorvel(options = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-e2e-'));
  // The web server's user must be able to enter the root when run as root.
  fs.chmodSync(tmp, 0o755);
  const root = path.join(tmp, 'root');
  // At most 16 characters: the logon form's password field takes no more.
  const adminPassword = options.adminPassword ?? crypto.randomBytes(12).toString('base64url').slice(0, 16);
  const env = {
    ...process.env,
    ...options.env,
    QUORVEL_ADMIN_PASSWORD: adminPassword,
  };
  delete env.QUORVEL_PORT;

  const run = (script, args) => {
    try {
      return execFileSync(path.join(sourceDir, 'tools', script), args, {
        env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'],
      });
    } catch (e) {
      throw new Error(`${script} failed: ${e.stderr || ''}${e.stdout || ''}`);
    }
  };
  const layoutOutput = run('layout.sh', [root, buildDir]);

  const scriptsDir = path.join(root, 'cgi-bin', 'qv');
  for (const program of options.programs ?? []) {
    fs.copyFileSync(program, path.join(scriptsDir, path.basename(program)));
    fs.chmodSync(path.join(scriptsDir, path.basename(program)), 0o755);
  }

  const conf = path.join(root, 'apache', 'httpd.conf');
  const errorLogPath = path.join(root, 'apache', 'logs', 'error.log');
  const pidFile = path.join(root, 'apache', 'run', 'httpd.pid');
  let apache;
  let port;
  for (let attempt = 0; ; attempt++) {
    port = await freePort();
    run('apache-conf.sh', [root, String(port)]);
    apache = await launchApache(conf, { pidFile, port, errorLog: errorLogPath });
    if (apache.up) break;
    // Another process may have taken the port between its choice and
    // Apache's start: Apache says so on its standard error (before its
    // error log is open) and exits. Another port is tried.
    if (attempt < 3 && BIND_FAILED.test(apache.said)) continue;
    throw new Error(`Apache did not start (${JSON.stringify(apache.exitInfo())}):\n${apache.said}`);
  }

  const mainFile = path.join(root, 'qvinst', 'cfg', 'general', 'quorvel.cfg');
  const setUpMain = fs.readFileSync(mainFile);
  const base = `http://127.0.0.1:${port}`;
  const url = (p) => new URL(p, p.startsWith('/') ? base : `${base}/cgi-bin/qv/`).href;
  const qv = {
    base,
    port,
    root,
    installDir: path.join(root, 'qvinst'),
    docroot: path.join(root, 'htdocs'),
    scriptsDir,
    sharesDir: path.join(root, 'shares'),
    adminPassword,
    layoutOutput,
    url,
    ...siteConfig(root, { env }),
    async get(p, init = {}) {
      return toResult(await fetchOnce(url(p), { redirect: 'manual', ...init }));
    },
    async post(p, fields, init = {}) {
      return toResult(await fetchOnce(url(p), {
        method: 'POST',
        redirect: 'manual',
        headers: { 'content-type': 'application/x-www-form-urlencoded' },
        body: new URLSearchParams(fields).toString(),
        ...init,
      }));
    },
    errorLog() {
      return fs.existsSync(errorLogPath) ? fs.readFileSync(errorLogPath, 'utf8') : '';
    },
    // A folder shares/<name> published as the root <alias> with a permission
    // <alias>RW (download, upload, read, write) held by a new user account;
    // users may log on. Returns the folder.
    shareWithUser(alias, name, { id, password }) {
      const folder = path.join(qv.sharesDir, name);
      fs.mkdirSync(folder, { recursive: true });
      handToServer(qv.sharesDir);
      qv.updateMain({ 2: '1' });
      qv.addRoot(alias, folder);
      qv.addPermission(`${alias}RW`, { root: alias, download: '1', upload: '1', read: '1', write: '1' });
      qv.addAccount({ type: 'user', id, password, permissions: [`${alias}RW`] });
      return folder;
    },
    // The session fields of a page of a logged-on account (pts and lf made
    // with the installation's key, by the web server's user when we are
    // root, so that a key it makes stays theirs); ageMs makes them older.
    session(ui, ut, fcb, ageMs = 0) {
      const [pts, lf] = execFileSync(serverTool('qvstamp'),
        [qv.winPath(qv.installDir) + '\\', ui, ut, String(ageMs)],
        { env: { ...process.env, QUORVEL_DRIVES: `C=${root}` }, encoding: 'utf8', ...serverIds() })
        .trim().split(' ');
      return { ui, ut, fcb, lng: 'eng', uuc: '0', pts, lf };
    },
    restoreMain(changes = {}) {
      fs.writeFileSync(mainFile, setUpMain);
      handToServer(mainFile);
      if (Object.keys(changes).length) qv.updateMain(changes);
    },
    async runCgi(name, {
      method = 'GET', query = '', body = '', remoteAddr = '127.0.0.1', serverAddr = '127.0.0.1', env: extra = {},
    } = {}) {
      const input = Buffer.from(typeof body === 'string' ? body : new URLSearchParams(body).toString(), 'latin1');
      const cgiEnv = {
        PATH: process.env.PATH || '/usr/bin:/bin',
        QUORVEL_DRIVES: `C=${root}`,
        GATEWAY_INTERFACE: 'CGI/1.1',
        SERVER_PROTOCOL: 'HTTP/1.1',
        SCRIPT_NAME: `/cgi-bin/qv/${name}`,
        REQUEST_METHOD: method,
        QUERY_STRING: query,
        REMOTE_ADDR: remoteAddr,
        SERVER_ADDR: serverAddr,
        SERVER_PORT: String(port),
        ...(input.length ? {
          CONTENT_LENGTH: String(input.length), CONTENT_TYPE: 'application/x-www-form-urlencoded',
        } : {}),
        ...extra,
      };
      for (const [k, v] of Object.entries(cgiEnv)) if (v === undefined) delete cgiEnv[k];
      // Asynchronous, so that the event loop keeps serving the connections
      // of qv.get and qv.post (a blocked loop misses their idle timeouts).
      const res = await new Promise((resolve, reject) => {
        const child = spawn(path.join(scriptsDir, name), [], {
          cwd: scriptsDir, env: cgiEnv, stdio: ['pipe', 'pipe', 'inherit'], ...serverIds(),
        });
        const chunks = [];
        child.stdout.on('data', (d) => chunks.push(d));
        child.once('error', reject);
        child.once('close', (status) => resolve({ status, stdout: Buffer.concat(chunks) }));
        child.stdin.on('error', () => { /* the program need not read its input */ });
        child.stdin.end(input);
      });
      const raw = res.stdout;
      const split = raw.indexOf('\r\n\r\n') >= 0 ? raw.indexOf('\r\n\r\n') : raw.indexOf('\n\n');
      const sep = split < 0 ? 0 : (raw[split] === 13 ? 4 : 2);
      const head = split < 0 ? '' : raw.subarray(0, split).toString('latin1');
      const headers = {};
      for (const l of head.split(/\r?\n/)) {
        const i = l.indexOf(':');
        if (i > 0) headers[l.slice(0, i).trim().toLowerCase()] = l.slice(i + 1).trim();
      }
      const status = headers.status ? Number(headers.status.split(' ')[0]) : (split < 0 ? 0 : 200);
      const bodyBytes = split < 0 ? raw : raw.subarray(split + sep);
      return { status, headers, body: bodyBytes, text: decodeAnsi(bodyBytes), raw, exitCode: res.status };
    },
    async stop() {
      await apache.stop();
      if (process.env.QV_E2E_KEEP) {
        console.log(`serve root kept: ${root}`);
      } else {
        fs.rmSync(tmp, { recursive: true, force: true });
      }
    },
  };
  return qv;
}

function parentOf(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return -1;
  }
}

// What Apache says when it cannot take its port.
const BIND_FAILED = /Address already in use|could not bind/;

// How long Apache may take to come up on a loaded machine.
const APACHE_START_MS = 120000;

// Apache writes its pid file once it holds the port; only then does a
// connection tell that it is our server that answers.
async function waitForApache(pid, pidFile, port, exited, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (exited()) return false;
    let written = '';
    try { written = fs.readFileSync(pidFile, 'utf8').trim(); } catch { /* not yet */ }
    if (!written || parentOf(written) !== pid) {
      await sleep(50);
      continue;
    }
    const ok = await new Promise((resolve) => {
      const s = net.connect(port, '127.0.0.1');
      s.once('connect', () => { s.destroy(); resolve(true); });
      s.once('error', () => resolve(false));
    });
    if (ok) return true;
    await sleep(50);
  }
  return false;
}

// Starts Apache on conf in a process group of its own (it signals its
// whole group when it stops), under a small watchdog that stops it when our
// end of its stdin closes, also when this process dies. What Apache writes
// to its standard error (a start that fails before the error log is open
// says why there) is passed on to ours and kept. Resolves once it answers
// on the port, or once it has exited or not come up in time (then it is
// killed): { up, said (its standard error and error log), exitInfo(),
// stop() }.
async function launchApache(conf, { pidFile, port, errorLog }) {
  const child = spawn('bash', ['--norc', '--noprofile', '-c', APACHE_WATCHDOG, 'qv-apache', conf], {
    env: { PATH: APACHE_PATH },
    stdio: ['pipe', 'inherit', 'pipe'],
    detached: true,
  });
  running.add(child);
  let stderr = '';
  child.stderr.on('data', (d) => {
    stderr += d;
    process.stderr.write(d);
  });
  let exitInfo = null;
  const closed = new Promise((r) => child.once('close', r));
  child.on('exit', (code, signal) => {
    exitInfo = { code, signal };
    running.delete(child);
  });
  const up = await waitForApache(child.pid, pidFile, port, () => exitInfo, APACHE_START_MS);
  if (!up) {
    try { process.kill(-child.pid, 'SIGKILL'); } catch { /* gone */ }
    // All it wrote is read once its standard error closes (a process
    // that left its group could hold it open: not waited for long).
    let timer;
    await Promise.race([closed, new Promise((r) => { timer = setTimeout(r, 10000); })]);
    clearTimeout(timer);
  }
  return {
    up,
    get said() {
      const log = fs.existsSync(errorLog) ? fs.readFileSync(errorLog, 'utf8') : '';
      return `${stderr}${log}`;
    },
    exitInfo: () => exitInfo,
    async stop() {
      if (exitInfo === null) await endChild(child);
    },
  };
}

/**
 * Starts Apache with a configuration of the test's own (which listens on
 * 127.0.0.1:<port> and writes its pid to pidFile), in a process group of its
 * own under the same watchdog as startQuorvel's. Resolves to { stop() }, or
 * rejects with what Apache said (its standard error and error log) when it
 * does not come up.
 */
export async function startApache(conf, { pidFile, port, errorLog }) {
  const apache = await launchApache(conf, { pidFile, port, errorLog });
  if (!apache.up) throw new Error(`Apache did not start (${JSON.stringify(apache.exitInfo())}):\n${apache.said}`);
  return { stop: () => apache.stop() };
}
