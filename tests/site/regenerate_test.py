#!/usr/bin/env python3
"""The committed help pages, welcome message, images and icon of site/ are
exactly what tools/make_help.py and tools/make_images.py write today.

Usage: regenerate_test.py <source folder>

Both scripts write into a fresh folder; every file they write must equal
the committed one byte for byte, and every committed file in the folders
they write must be one of theirs (a page or image left over from an older
version would still be installed and served), apart from the hand-written
pages listed below.
"""
import os
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]
SITE = os.path.join(SOURCE, 'site')
# Committed beside generated files, written by hand.
HAND_WRITTEN = {os.path.join('docroot', 'qv', 'index.html'), os.path.join('docroot', 'qv', 'Default.htm')}


def files_below(root):
    out = set()
    for folder, _, names in os.walk(root):
        for name in names:
            out.add(os.path.relpath(os.path.join(folder, name), root))
    return out


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def main():
    failures = []
    with tempfile.TemporaryDirectory(prefix='qvsite-') as out:
        tools = os.path.join(SOURCE, 'tools')
        subprocess.run([sys.executable, os.path.join(tools, 'make_help.py'), '--out', os.path.join(out, 'install')],
                       check=True)
        subprocess.run([sys.executable, os.path.join(tools, 'make_images.py'), '--out', out], check=True)
        generated = files_below(out)
        if not generated:
            failures.append('the scripts wrote nothing')
        for rel in sorted(generated):
            committed = os.path.join(SITE, rel)
            if not os.path.isfile(committed):
                failures.append(f'{rel}: written by the scripts, not committed')
            elif read(committed) != read(os.path.join(out, rel)):
                failures.append(f'{rel}: the committed file differs from what the scripts write')
        folders = {os.path.dirname(rel) for rel in generated}
        for rel in sorted(files_below(SITE)):
            if os.path.dirname(rel) in folders and rel not in generated and rel not in HAND_WRITTEN:
                failures.append(f'{rel}: committed, but no script writes it')
        print(f'{len(generated)} files regenerated')
    for f in failures:
        print('FAIL:', f)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
