#!/usr/bin/env python3
"""Keeps the platform boundary closed: only platform/ may know that the
programs run on Linux.

Usage: check_boundary.py <source root>
       check_boundary.py --expect <listing> <source root>

Walks the C and C++ sources under the root, leaving out platform/, the test
folders (tests/, */tests/), the benchmarks (*/bench/) and build folders, and
reports every use of a system header, errno, /proc, TMPDIR, a home-made
write or retry loop, or a POSIX file, time or network call. Exit status 1
when there is any, 0 when there is none. With --expect, the check of the
check itself: exit status 0 only when the report lists exactly the lines of
the listing.
"""

import os
import re
import sys

SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.cxx', '.h', '.hh', '.hpp')

# Folders that may use the system directly, relative to the root.
EXEMPT_TOP = {'platform', 'tests'}
EXEMPT_ANYWHERE = {'tests', 'bench', 'node_modules'}

# Files that have not been brought onto the platform layer yet, each with
# the reason. Remove a line as soon as its file is done.
EXEMPT_FILES = {
    # The set-up program is being rewritten onto the platform layer.
    'tools/setup/qvsetup.cpp',
}

FORBIDDEN_HEADER = re.compile(
    r'#\s*include\s*<\s*('
    r'sys/[^>]*|unistd\.h|fcntl\.h|arpa/[^>]*|netinet/[^>]*|netdb\.h|dirent\.h|poll\.h|'
    r'signal\.h|csignal|errno\.h|cerrno|time\.h|pwd\.h|grp\.h|dlfcn\.h|spawn\.h|termios\.h|'
    r'linux/[^>]*|filesystem|fstream'
    r')\s*>')

# Looked for in the code and its string literals (comments left out).
FORBIDDEN_WORDS = re.compile(r'\berrno\b|/proc\b|\bTMPDIR\b|\bEINTR\b|\bwriteAll\b')

POSIX_CALLS = (
    # files and folders
    'open openat creat read write pread pwrite close lseek fsync fdatasync ftruncate truncate '
    'stat lstat fstat fstatat unlink unlinkat rename renameat renameat2 link linkat symlink '
    'readlink mkdir rmdir chmod fchmod umask chown flock fcntl dup dup2 pipe opendir readdir '
    'closedir fdopendir realpath mkstemp mkdtemp tmpfile access faccessat utimensat futimens '
    'fopen freopen fdopen fileno '
    # time
    'time localtime localtime_r gmtime gmtime_r mktime timegm strftime clock_gettime gettimeofday '
    # network
    'socket connect bind listen accept inet_pton inet_ntop inet_addr getaddrinfo gethostbyname '
    # processes and the system
    'getpid getrandom kill fork execv execve execvp popen'
).split()

# A call of one of them: not a member (a.read(), p->close()) and not
# qualified by a namespace of ours (wts::read()), but "::open(" is.
FORBIDDEN_CALL = re.compile(r'(?<![\w.>:])(?:::)?(' + '|'.join(POSIX_CALLS) + r')\s*\(')
FORBIDDEN_STD = re.compile(
    r'\bstd\s*::\s*(time|localtime|gmtime|mktime|strftime|fopen|freopen|rename|remove|tmpfile|'
    r'filesystem|ifstream|ofstream|fstream)\b')


def strip(text, keep_strings):
    """The text with comments (and, unless keep_strings, the contents of
    string and character literals) blanked out, line breaks kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * text.count('\n', i, j))
            i = j
        elif c == '"' and text.startswith('R"', i - 1) and (i < 2 or not text[i - 2].isalnum()):
            # A raw string: R"delim( ... )delim"
            k = text.find('(', i)
            delim = ')' + text[i + 1:k] + '"'
            j = text.find(delim, k)
            j = n if j < 0 else j + len(delim)
            body = text[i:j]
            out.append(body if keep_strings else '"' + '\n' * body.count('\n') + '"')
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(text[i:j] if keep_strings else c + c)
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


NOT_TYPES = {'return', 'else', 'case', 'throw', 'do', 'co_return', 'co_await', 'new', 'delete'}


def declaration(before):
    """True when the name that follows is being declared (a type stands
    before it: "bool write(", "void close();") rather than called."""
    m = re.search(r'([A-Za-z_]\w*|\w>|\w[*&]+)\s+$', before)
    return bool(m) and m.group(1) not in NOT_TYPES


def sources(root):
    for folder, subfolders, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        top = rel.split(os.sep)[0]
        keep = []
        for s in subfolders:
            path = os.path.join(folder, s)
            if s.startswith('.') or s in EXEMPT_ANYWHERE:
                continue
            if rel == '.' and (s in EXEMPT_TOP or s.startswith('build')):
                continue
            if os.path.exists(os.path.join(path, 'CMakeCache.txt')):
                continue
            keep.append(s)
        subfolders[:] = keep
        if top in EXEMPT_TOP:
            continue
        for f in files:
            if f.endswith(SOURCE_SUFFIXES):
                yield os.path.join(folder, f)


def check(path, rel):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = f.read()
    with_strings = strip(text, keep_strings=True)
    code = strip(text, keep_strings=False)
    found = []
    for number, (line_s, line_c) in enumerate(zip(with_strings.split('\n'), code.split('\n')), 1):
        for m in FORBIDDEN_HEADER.finditer(line_s):
            found.append((number, 'system header <%s>' % m.group(1)))
        for m in FORBIDDEN_WORDS.finditer(line_s):
            found.append((number, '"%s"' % m.group(0)))
        if line_c.lstrip().startswith('#'):
            continue
        for m in FORBIDDEN_CALL.finditer(line_c):
            if m.group(0).startswith('::') or not declaration(line_c[:m.start()]):
                found.append((number, 'system call %s()' % m.group(1)))
        for m in FORBIDDEN_STD.finditer(line_c):
            found.append((number, 'std::%s' % m.group(1)))
    return ['%s:%d: %s' % (rel, number, what) for number, what in found]


def report(root):
    problems = []
    count = 0
    for path in sorted(sources(root)):
        rel = os.path.relpath(path, root).replace(os.sep, '/')
        if rel in EXEMPT_FILES:
            continue
        count += 1
        problems += check(path, rel)
    return problems, count


def main():
    args = sys.argv[1:]
    expect = None
    if len(args) == 3 and args[0] == '--expect':
        expect = args[1]
        args = args[2:]
    if len(args) != 1:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems, count = report(os.path.abspath(args[0]))
    for p in problems:
        print(p)
    if expect is not None:
        with open(expect, encoding='utf-8') as f:
            wanted = [line for line in f.read().split('\n') if line]
        if problems != wanted:
            print('expected instead:')
            for line in wanted:
                print(line)
            return 1
        print('the check reports exactly what was planted')
        return 0
    if problems:
        print('%d use(s) of the system outside platform/: give platform/ what is needed '
              'and call it instead' % len(problems))
        return 1
    print('platform boundary closed: %d source files checked' % count)
    return 0


if __name__ == '__main__':
    sys.exit(main())
