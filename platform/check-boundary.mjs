// Keeps the platform boundary closed: only platform/ may know that the
// programs run on Linux.
//
// Usage: node check-boundary.mjs <source root>
//        node check-boundary.mjs --expect <listing> <source root>
//
// Walks the C and C++ sources under the root, leaving out platform/, the
// test folders (tests/, */tests/), the benchmarks (*/bench/) and build
// folders, and reports every use of a system header, errno, /proc, TMPDIR, a
// home-made write or retry loop, or a POSIX file, time, network or process
// call. The fuzz targets (fuzz/) are checked too, but like tests they may
// look at their scratch files with the standard library's file system. Exit
// status 1 when there is any, 0 when there is none. With --expect, the check
// of the check itself: exit status 0 only when the report lists exactly the
// lines of the listing.
import fs from 'node:fs';
import path from 'node:path';

const SOURCE_SUFFIXES = ['.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp'];

// Folders that may use the system directly.
const EXEMPT_TOP = new Set(['platform', 'tests']);
// Folders whose code may use the standard library's files and folders.
const STD_FILES_TOP = new Set(['fuzz']);
const EXEMPT_ANYWHERE = new Set(['tests', 'bench', 'node_modules']);

// Files that have not been brought onto the platform layer yet. Remove a
// line as soon as its file is done.
const EXEMPT_FILES = new Set([
]);

const FORBIDDEN_HEADER = new RegExp(
  '#\\s*include\\s*<\\s*(' +
  'sys/[^>]*|unistd\\.h|fcntl\\.h|arpa/[^>]*|netinet/[^>]*|netdb\\.h|dirent\\.h|poll\\.h|' +
  'signal\\.h|csignal|errno\\.h|cerrno|time\\.h|pwd\\.h|grp\\.h|dlfcn\\.h|spawn\\.h|termios\\.h|' +
  'linux/[^>]*|filesystem|fstream' +
  ')\\s*>', 'g');

// Looked for in the code and its string literals (comments left out).
const FORBIDDEN_WORDS = /\berrno\b|\/proc\b|\bTMPDIR\b|\bEINTR\b|\bwriteAll\b/g;

const POSIX_CALLS = (
  // files and folders
  'open openat creat read write pread pwrite close lseek fsync fdatasync ftruncate truncate ' +
  'stat lstat fstat fstatat unlink unlinkat rename renameat renameat2 link linkat symlink ' +
  'readlink mkdir rmdir chmod fchmod umask chown flock fcntl dup dup2 pipe opendir readdir ' +
  'closedir fdopendir realpath mkstemp mkdtemp tmpfile access faccessat utimensat futimens ' +
  'fopen freopen fdopen fileno ' +
  // time
  'time localtime localtime_r gmtime gmtime_r mktime timegm strftime clock_gettime gettimeofday ' +
  // network
  'socket connect bind listen accept inet_pton inet_ntop inet_addr getaddrinfo gethostbyname ' +
  // processes and the system
  'getpid getrandom kill fork execv execve execvp popen setenv unsetenv putenv memfd_create mmap munmap'
).split(' ');

// A call of one of them: not a member (a.read(), p->close()) and not
// qualified by a namespace of ours (wts::read()), but "::open(" is.
const FORBIDDEN_CALL = new RegExp(`(?<![\\w.>:])(?:::)?(${POSIX_CALLS.join('|')})\\s*\\(`, 'g');
const FORBIDDEN_STD = /\bstd\s*::\s*(time|localtime|gmtime|mktime|strftime|fopen|freopen|rename|remove|tmpfile|filesystem|ifstream|ofstream|fstream)\b/g;

const NOT_TYPES = new Set(['return', 'else', 'case', 'throw', 'do', 'co_return', 'co_await', 'new', 'delete']);

// True when the name that follows is being declared (a type stands before
// it: "bool write(", "void close();") rather than called.
function declaration(before) {
  const m = /([A-Za-z_]\w*|\w>|\w[*&]+)\s+$/.exec(before);
  return Boolean(m) && !NOT_TYPES.has(m[1]);
}

// The text with comments (and, unless keepStrings, the contents of string
// and character literals) blanked out, line breaks kept.
function strip(text, keepStrings) {
  let out = '';
  let i = 0;
  const n = text.length;
  const lineBreaks = (a, b) => '\n'.repeat((text.slice(a, b).match(/\n/g) || []).length);
  while (i < n) {
    const c = text[i];
    if (text.startsWith('//', i)) {
      const j = text.indexOf('\n', i);
      i = j < 0 ? n : j;
    } else if (text.startsWith('/*', i)) {
      const e = text.indexOf('*/', i + 2);
      const j = e < 0 ? n : e + 2;
      out += lineBreaks(i, j);
      i = j;
    } else if (c === '"' && text[i - 1] === 'R' && !/\w/.test(text[i - 2] || '')) {
      // A raw string: R"delim( ... )delim"
      const k = text.indexOf('(', i);
      const delim = `)${text.slice(i + 1, k)}"`;
      const e = text.indexOf(delim, k);
      const j = e < 0 ? n : e + delim.length;
      out += keepStrings ? text.slice(i, j) : `"${lineBreaks(i, j)}"`;
      i = j;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < n && text[j] !== c && text[j] !== '\n') j += text[j] === '\\' ? 2 : 1;
      j = Math.min(j + 1, n);
      out += keepStrings ? text.slice(i, j) : c + c;
      i = j;
    } else {
      out += c;
      i += 1;
    }
  }
  return out;
}

function* sources(root, rel = '') {
  const folder = path.join(root, rel);
  const entries = fs.readdirSync(folder, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1));
  for (const e of entries) {
    const sub = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) {
      if (e.name.startsWith('.') || EXEMPT_ANYWHERE.has(e.name)) continue;
      if (!rel && (EXEMPT_TOP.has(e.name) || e.name.startsWith('build'))) continue;
      if (fs.existsSync(path.join(root, sub, 'CMakeCache.txt'))) continue;
      yield* sources(root, sub);
    } else if (e.isFile() && SOURCE_SUFFIXES.some((s) => e.name.endsWith(s))) {
      yield sub;
    }
  }
}

const STD_FILES = new Set(['filesystem', 'fstream', 'ifstream', 'ofstream']);

function check(root, rel) {
  const stdFiles = STD_FILES_TOP.has(rel.split('/')[0]);
  const text = fs.readFileSync(path.join(root, rel), 'latin1');
  const withStrings = strip(text, true).split('\n');
  const code = strip(text, false).split('\n');
  const found = [];
  withStrings.forEach((lineS, index) => {
    const number = index + 1;
    const lineC = code[index] ?? '';
    for (const m of lineS.matchAll(FORBIDDEN_HEADER)) {
      if (!(stdFiles && STD_FILES.has(m[1]))) found.push(`${rel}:${number}: system header <${m[1]}>`);
    }
    for (const m of lineS.matchAll(FORBIDDEN_WORDS)) found.push(`${rel}:${number}: "${m[0]}"`);
    if (lineC.trimStart().startsWith('#')) return;
    for (const m of lineC.matchAll(FORBIDDEN_CALL)) {
      if (m[0].startsWith('::') || !declaration(lineC.slice(0, m.index))) {
        found.push(`${rel}:${number}: system call ${m[1]}()`);
      }
    }
    for (const m of lineC.matchAll(FORBIDDEN_STD)) {
      if (!(stdFiles && STD_FILES.has(m[1]))) found.push(`${rel}:${number}: std::${m[1]}`);
    }
  });
  return found;
}

function main(args) {
  let expect = null;
  if (args.length === 3 && args[0] === '--expect') {
    expect = args[1];
    args = args.slice(2);
  }
  if (args.length !== 1) {
    console.error('usage: node check-boundary.mjs [--expect <listing>] <source root>');
    return 2;
  }
  const root = path.resolve(args[0]);
  const problems = [];
  let count = 0;
  for (const rel of sources(root)) {
    if (EXEMPT_FILES.has(rel)) continue;
    count += 1;
    problems.push(...check(root, rel));
  }
  for (const p of problems) console.log(p);
  if (expect !== null) {
    const wanted = fs.readFileSync(expect, 'utf8').split('\n').filter(Boolean);
    if (problems.join('\n') !== wanted.join('\n')) {
      console.log('expected instead:');
      for (const line of wanted) console.log(line);
      return 1;
    }
    console.log('the check reports exactly what was planted');
    return 0;
  }
  if (problems.length) {
    console.log(`${problems.length} use(s) of the system outside platform/: give platform/ what is needed and call it instead`);
    return 1;
  }
  console.log(`platform boundary closed: ${count} source files checked`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
