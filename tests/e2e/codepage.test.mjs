// QUORVEL_ANSI_CODEPAGE takes only the code pages the programs carry: the
// serve command's web server configuration passes those on and refuses any
// other value with a message, before anything is served, and every program
// started with another value says so and stops before it answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { sourceDir, binDir } from './lib/quorvel.mjs';

test('the web server configuration passes on the code pages the programs carry, and refuses others', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-codepage-'));
  try {
    const conf = (value) => {
      const env = { ...process.env };
      if (value === undefined) delete env.QUORVEL_ANSI_CODEPAGE;
      else env.QUORVEL_ANSI_CODEPAGE = value;
      fs.rmSync(path.join(tmp, 'apache'), { recursive: true, force: true });
      const res = spawnSync(path.join(sourceDir, 'tools', 'apache-conf.sh'), [tmp, '8080'], { env, encoding: 'utf8' });
      const file = path.join(tmp, 'apache', 'httpd.conf');
      const text = fs.existsSync(file) ? fs.readFileSync(file, 'utf8') : '';
      return { status: res.status, stderr: res.stderr, setEnv: /^\s*SetEnv QUORVEL_ANSI_CODEPAGE (.*)$/m.exec(text)?.[1] };
    };
    for (const [value, setEnv] of [[undefined, undefined], ['', undefined], ['1252', '1252'], ['28591', '28591'],
      ['65001', '65001']]) {
      const r = conf(value);
      assert.equal(r.status, 0, `${value}: ${r.stderr}`);
      assert.equal(r.setEnv, setEnv, value);
    }
    for (const value of ['932', '1251', 'utf-8', '65001 ', '1252x', '0']) {
      const r = conf(value);
      assert.equal(r.status, 2, value);
      assert.equal(r.stderr, `QUORVEL_ANSI_CODEPAGE=${value}: not a code page the programs can use; `
        + 'set 1252 (the default), 28591 or 65001, or leave it unset\n', value);
      assert.equal(r.setEnv, undefined, value);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test('every program started with a code page it cannot carry stops with a message and answers nothing', (t) => {
  const programs = ['qv.exe', 'qvabout.exe', 'qvcfg.exe', 'qvclpbd.exe', 'qvdir.exe', 'qvfile.exe', 'qvhlp.exe',
    'qvimg.exe', 'qvjs.exe', 'qvlogon.exe', 'qvwlcm.exe'].filter((p) => fs.existsSync(path.join(binDir, p)));
  if (!programs.length) {
    t.skip('the programs are not built yet');
    return;
  }
  for (const program of programs) {
    const res = spawnSync(path.join(binDir, program), [], {
      env: { PATH: process.env.PATH, REQUEST_METHOD: 'GET', QUERY_STRING: '', QUORVEL_ANSI_CODEPAGE: '932' },
      encoding: 'utf8',
    });
    assert.equal(res.status, 2, program);
    assert.equal(res.stdout, '', program);
    assert.equal(res.stderr, 'QUORVEL_ANSI_CODEPAGE=932: not a code page these programs can use; '
      + 'set 1252 (the default), 28591 or 65001, or leave it unset\n', program);
  }
});
