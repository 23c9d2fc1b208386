// The platform boundary, checked where a source check cannot be fooled: in
// what the built objects call. Every object built from a source outside
// platform/ (tests, benchmarks and fuzz harnesses left out) may leave
// undefined only what the project defines itself, the C++ runtime (less its
// file system, clocks, threads and random device), a short list of C
// library routines that do not reach the system, and the library its folder
// is declared to use (OpenSSL, FLTK).
//
// Usage: node check-links.mjs <build folder>
//        node check-links.mjs --expect <listing> <object>...
//
// With --expect, the check of the check itself: the given objects are
// checked (as if from outside platform/, with no library declared) and the
// exit status is 0 only when the report and the listing match: every line
// of the listing begins a reported symbol, and every reported symbol begins
// with a line of the listing. Needs nm (binutils).
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// C library routines that compute, format or allocate, and nothing else.
const C_ROUTINES = new Set((
  'memcpy memmove memset memcmp memchr memrchr strlen strnlen strcmp strncmp strchr strrchr strstr ' +
  'strcpy strncpy strcat strspn strcspn strtol strtoul strtoll strtoull strtod strtof strtold ' +
  '__isoc23_strtol __isoc23_strtoul __isoc23_strtoll __isoc23_strtoull ' +
  'snprintf vsnprintf sprintf vsprintf sscanf __isoc99_sscanf __isoc23_sscanf ' +
  '__snprintf_chk __vsnprintf_chk __sprintf_chk __memcpy_chk __memmove_chk __memset_chk __strcpy_chk ' +
  '__strcat_chk __stack_chk_fail __assert_fail __fprintf_chk __printf_chk ' +
  'malloc calloc realloc free aligned_alloc posix_memalign abort exit qsort bsearch abs labs llabs ' +
  'tolower toupper isalpha isdigit isspace isalnum isxdigit isprint iscntrl ispunct isupper islower ' +
  '__ctype_b_loc __ctype_tolower_loc __ctype_toupper_loc ' +
  'floor ceil round lround llround nearbyint trunc fmod pow sqrt log log10 exp fabs modf frexp ldexp ' +
  // Messages on the terminal of a desktop or set-up program.
  'printf fprintf vfprintf puts fputs fputc putchar fflush fwrite stdout stderr ' +
  // Kept by the compiler and the run-time linker.
  '__dso_handle __cxa_atexit __cxa_finalize _GLOBAL_OFFSET_TABLE_ __tls_get_addr'
).split(' '));

// The C++ runtime: what the standard library and the ABI provide.
// (std::stoi and its kin read errno in inline code: __errno_location.)
const CXX_RUNTIME = /^(std::|__gnu_cxx::|operator new|operator delete|__cxa_|__cxxabiv1::|__gxx_personality|__dynamic_cast|__errno_location|_Unwind_|typeinfo |typeinfo name |vtable for |VTT for |construction vtable |guard variable )/;

// What a sanitizer or coverage build adds to every object.
const INSTRUMENTATION = /^(__asan_|__ubsan_|__sanitizer_|__sancov|__lsan_|__msan_|__tsan_)/;

// The parts of the C++ runtime that reach the system.
const CXX_SYSTEM = /^std::(__cxx11::)?(filesystem::|chrono::(_V2::)?(system_clock|steady_clock|high_resolution_clock)::now|random_device|thread|jthread|this_thread::|basic_filebuf|basic_ifstream|basic_ofstream|basic_fstream|system\b|getenv\b)/;

// The libraries a folder is declared to use.
const LIBRARIES = {
  common: /^(EVP_|HMAC|MD5|OPENSSL_|CRYPTO_|ERR_)/,
  wtmdb: /^(EVP_|HMAC|MD5|OPENSSL_|CRYPTO_|ERR_)/,
  wizard: /^(Fl_|Fl::|fl_|Fl\b|FL_)/,
};

// The symbols nm lists for each of the objects, by object (run on many at a
// time: one process per object is slow on a loaded machine).
function nm(args, list) {
  const byObject = new Map(list.map((o) => [o, []]));
  for (let i = 0; i < list.length; i += 200) {
    const chunk = list.slice(i, i + 200);
    const out = execFileSync('nm', ['-C', '-A', ...args, ...chunk], { encoding: 'utf8', maxBuffer: 256 << 20 });
    for (const line of out.split('\n')) {
      const at = line.indexOf('.o:');
      if (at < 0) continue;
      const symbol = line.slice(at + 3).replace(/^\s*([0-9a-f]+\s+)?\S\s+/, '').trim();
      if (symbol) byObject.get(line.slice(0, at + 2))?.push(symbol);
    }
  }
  return byObject;
}

// The objects of a build, each with the source folder it came from; those of
// platform/, the tests, benchmarks and fuzz harnesses are marked exempt.
function* objects(build, rel = '') {
  for (const e of fs.readdirSync(path.join(build, rel), { withFileTypes: true })) {
    const sub = rel ? `${rel}/${e.name}` : e.name;
    if (e.isDirectory()) {
      yield* objects(build, sub);
    } else if (e.name.endsWith('.o')) {
      const parts = sub.split('/');
      const i = parts.findIndex((p) => p.endsWith('.dir'));
      if (i < 1 || parts[i - 1] !== 'CMakeFiles') continue;
      const folder = parts.slice(0, i - 1);
      const source = parts.slice(i + 1);
      const all = [...folder, ...source];
      const exempt = folder.length === 0 || ['platform', 'tests', 'fuzz'].includes(folder[0]) ||
        all.some((p) => p === 'tests' || p === 'bench' || p === '__');
      yield { object: path.join(build, sub), top: folder[0] || '', exempt };
    }
  }
}

function report(checked, defined) {
  const problems = [];
  const undefinedBy = nm(['-u'], checked.map((c) => c.object));
  for (const { object, top, name } of checked) {
    const library = LIBRARIES[top];
    for (const symbol of undefinedBy.get(object)) {
      if (defined.has(symbol) || C_ROUTINES.has(symbol) || INSTRUMENTATION.test(symbol)) continue;
      if (CXX_RUNTIME.test(symbol) && !CXX_SYSTEM.test(symbol)) continue;
      if (library && library.test(symbol)) continue;
      problems.push(`${name}: ${symbol}`);
    }
  }
  return problems;
}

function main(args) {
  if (args[0] === '--expect' && args.length >= 3) {
    const checked = args.slice(2).map((o) => ({ object: o, top: '', name: path.basename(o) }));
    const problems = report(checked, new Set());
    for (const p of problems) console.log(p);
    // Each line of the listing begins a reported symbol, and each reported
    // symbol begins with a line of the listing (the compiler decides which
    // internals of a planted call are left undefined).
    const wanted = fs.readFileSync(args[1], 'utf8').split('\n').filter(Boolean);
    const symbols = problems.map((p) => p.slice(p.indexOf(': ') + 2));
    const matches = (symbol, line) => symbol.startsWith(line);
    if (!wanted.every((line) => symbols.some((s) => matches(s, line))) ||
        !symbols.every((s) => wanted.some((line) => matches(s, line)))) {
      console.log('expected instead:');
      for (const line of wanted) console.log(line);
      return 1;
    }
    console.log('the check reports exactly what was planted');
    return 0;
  }
  if (args.length !== 1) {
    console.error('usage: node check-links.mjs <build folder> | --expect <listing> <object>...');
    return 2;
  }
  const build = path.resolve(args[0]);
  // Only the objects the build makes now: an object left behind by a source
  // that has since gone (an incremental build keeps it) is not checked.
  const ninja = path.join(build, 'build.ninja');
  const current = fs.existsSync(ninja)
    ? new Set([...fs.readFileSync(ninja, 'utf8').matchAll(/^build ([^\s:]+\.o):/gm)].map((m) => path.join(build, m[1])))
    : null;
  const all = [...objects(build)].filter((o) => !current || current.has(o.object));
  const defined = new Set();
  for (const symbols of nm(['--defined-only'], all.map((o) => o.object)).values()) {
    for (const s of symbols) defined.add(s);
  }
  const checked = all.filter((o) => !o.exempt).map((o) => ({ ...o, name: path.relative(build, o.object) }));
  // Nothing to look at (no build yet, or a build whose objects this check
  // does not find) proves nothing.
  if (checked.length === 0) {
    console.log(`no objects found to check in ${build}`);
    return 1;
  }
  const problems = report(checked, defined);
  for (const p of problems) console.log(p);
  if (problems.length) {
    console.log(`${problems.length} call(s) of the system outside platform/: give platform/ what is needed and call it instead`);
    return 1;
  }
  console.log(`platform boundary closed: ${checked.length} objects checked`);
  return 0;
}

process.exitCode = main(process.argv.slice(2));
