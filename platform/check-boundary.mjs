// Keeps the platform boundary closed: only platform/ may know that the
// programs run on Linux.
//
// Usage: node check-boundary.mjs <source root>
//        node check-boundary.mjs --expect <listing> <source root>
//
// Walks the C and C++ sources under the root, leaving out platform/, the
// test folders (tests/, */tests/), the benchmarks (*/bench/) and build
// folders. A source may include only the standard headers of the list below,
// its own project's headers (a quoted name that is a file of the tree) and
// the headers of a library its folder is declared to use (FLTK, OpenSSL);
// anything else is reported, as is every use of errno, /proc, TMPDIR, a
// home-made write or retry loop, or a POSIX or standard-library call that
// reaches the system (files, time, environment, processes, randomness),
// wherever it stands: split over lines or inside a macro. The fuzz targets
// (fuzz/) are checked too, but like tests they may look at their scratch
// files with the standard library's file system. Exit status 1 when there is
// any, 0 when there is none. With --expect, the check of the check itself:
// exit status 0 only when the report lists exactly the lines of the listing.
//
// check-links.mjs does the same on the built objects: what they call.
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

// The standard headers a source outside platform/ may include: none of them
// reaches the system by itself. Left out on purpose: filesystem, fstream,
// chrono, thread (and the other threading headers), random, ctime, csignal,
// and every POSIX or Linux header.
const STD_HEADERS = new Set((
  'algorithm any array atomic bit bitset cassert cctype cerrno cfloat charconv cinttypes climits ' +
  'cmath compare concepts cstdarg cstddef cstdint cstdio cstdlib cstring cuchar cwchar cwctype ' +
  'deque exception expected format functional initializer_list iomanip ios iosfwd iostream istream ' +
  'iterator limits list map memory memory_resource new numbers numeric optional ostream queue ' +
  'ranges ratio set source_location span sstream stack stdexcept streambuf string string_view ' +
  'system_error tuple type_traits typeinfo unordered_map unordered_set utility valarray variant ' +
  'vector version stdint.h stddef.h'
).split(' ').filter((h) => h !== 'cerrno'));

// The headers of the libraries a folder is declared to use (its target
// links them).
const LIBRARY_HEADERS = {
  common: ['openssl/'],
  wtmdb: ['openssl/'],
  wizard: ['FL/'],
};

const INCLUDE = /#\s*include(?:_next)?\s*([<"])([^>"]*)[>"]/g;

// Looked for in the code and its string literals (comments left out).
const FORBIDDEN_WORDS = /\berrno\b|\/proc\b|\bTMPDIR\b|\bEINTR\b|\bwriteAll\b/g;

// Calls that reach the system: POSIX and the C library's system services.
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
  'getpid getrandom kill fork execv execve execvp popen setenv unsetenv putenv memfd_create mmap munmap ' +
  'getenv secure_getenv system clock sleep usleep nanosleep rand srand sigaction alarm ' +
  'glob globfree ftw nftw dlopen dlsym'
).split(' ');

// A call of one of them, even with the name and its "(" on different
// lines: not a member (a.read(), p->close()) and not qualified by a
// namespace of ours (wts::read()), but "::open(" is.
const FORBIDDEN_CALL = new RegExp(`(?<![\\w.>:])(?<![.>:]\\s+)(?:::\\s*)?(${POSIX_CALLS.join('|')})\\s*\\(`, 'g');
const FORBIDDEN_STD = new RegExp('\\bstd\\s*::\\s*(' + [
  'time', 'localtime', 'gmtime', 'mktime', 'strftime', 'clock', 'fopen', 'freopen', 'rename', 'remove',
  'tmpfile', 'filesystem', 'ifstream', 'ofstream', 'fstream', 'filebuf', 'getenv', 'system', 'chrono',
  'thread', 'jthread', 'this_thread', 'random_device', 'signal', 'raise', 'quick_exit', 'at_quick_exit',
].join('|') + ')\\b', 'g');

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

// The line of a position in a text.
function lineOf(text, index) {
  let n = 1;
  for (let i = text.indexOf('\n'); i >= 0 && i < index; i = text.indexOf('\n', i + 1)) n += 1;
  return n;
}

function check(root, rel, projectFiles) {
  const top = rel.split('/')[0];
  const stdFiles = STD_FILES_TOP.has(top);
  const libraries = LIBRARY_HEADERS[top] || [];
  const text = fs.readFileSync(path.join(root, rel), 'latin1');
  const withStrings = strip(text, true);
  // The code without comments and literals, and without the preprocessor's
  // lines other than a macro's definition (whose body is code).
  const code = strip(text, false)
    .split('\n')
    .map((line) => (/^\s*#(?!\s*define\b)/.test(line) ? '' : line))
    .join('\n');
  const found = [];
  for (const m of withStrings.matchAll(INCLUDE)) {
    const [, kind, name] = m;
    const where = `${rel}:${lineOf(withStrings, m.index)}`;
    if (kind === '"') {
      const own = projectFiles.has(name) || [...projectFiles].some((f) => f.endsWith(`/${name}`));
      if (!own) found.push(`${where}: header "${name}" is not one of the project's`);
    } else if (!STD_HEADERS.has(name) && !libraries.some((p) => name.startsWith(p)) &&
               !(stdFiles && STD_FILES.has(name))) {
      found.push(`${where}: system header <${name}>`);
    }
  }
  for (const m of withStrings.matchAll(FORBIDDEN_WORDS)) {
    found.push(`${rel}:${lineOf(withStrings, m.index)}: "${m[0]}"`);
  }
  for (const m of code.matchAll(FORBIDDEN_CALL)) {
    const lineStart = code.lastIndexOf('\n', m.index) + 1;
    if (m[0].startsWith('::') || !declaration(code.slice(lineStart, m.index))) {
      found.push(`${rel}:${lineOf(code, m.index)}: system call ${m[1]}()`);
    }
  }
  for (const m of code.matchAll(FORBIDDEN_STD)) {
    if (!(stdFiles && STD_FILES.has(m[1]))) found.push(`${rel}:${lineOf(code, m.index)}: std::${m[1]}`);
  }
  // One report a line and kind, in the order of the lines.
  const number = (line) => Number(line.slice(rel.length + 1).split(':')[0]);
  return [...new Set(found)].sort((a, b) => number(a) - number(b));
}

// Every file of the tree, by its path from the root, for quoted includes.
function* allFiles(root, rel = '') {
  for (const e of fs.readdirSync(path.join(root, rel), { withFileTypes: true })) {
    const sub = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) {
      if (e.name.startsWith('.') || e.name === 'node_modules') continue;
      if (!rel && e.name.startsWith('build')) continue;
      yield* allFiles(root, sub);
    } else if (SOURCE_SUFFIXES.some((s) => e.name.endsWith(s))) {
      yield sub;
    }
  }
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
  const projectFiles = new Set(allFiles(root));
  for (const rel of sources(root)) {
    if (EXEMPT_FILES.has(rel)) continue;
    count += 1;
    problems.push(...check(root, rel, projectFiles));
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
