#!/usr/bin/env python3
"""The committed platform/src/casefold_table.h is exactly what
tools/make_casefold.py writes today.

Usage: casefold_regenerate_test.py <source folder>
"""
import os
import subprocess
import sys
import tempfile

SOURCE = sys.argv[1]


def main():
    committed = os.path.join(SOURCE, 'platform', 'src', 'casefold_table.h')
    with tempfile.TemporaryDirectory(prefix='qvcasefold-') as out:
        written = os.path.join(out, 'casefold_table.h')
        subprocess.run([sys.executable, os.path.join(SOURCE, 'tools', 'make_casefold.py'), '--out', written],
                       check=True)
        with open(written, 'rb') as f:
            fresh = f.read()
    with open(committed, 'rb') as f:
        kept = f.read()
    if fresh != kept:
        print('FAIL: platform/src/casefold_table.h differs from what tools/make_casefold.py writes '
              '(a newer Unicode Character Database, or a hand edit): run the script again and commit its table')
        return 1
    print('casefold_table.h regenerated: the same')
    return 0


if __name__ == '__main__':
    sys.exit(main())
