// QUORVEL_ANSI_CODEPAGE takes only the code pages the programs carry: the
// serve command's web server configuration passes those on and refuses any
// other value with a message, before anything is served, and every program
// started with another value says so and stops before it answers. Under
// 65001 a name must be UTF-8: one in the bytes of another code page (a page
// kept from before, a forged request) is refused rather than stored under a
// name that could never be listed again.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { startQuorvel, sourceDir, binDir, PROGRAMS } from './lib/quorvel.mjs';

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

test('every program started with a code page it cannot carry stops with a message and answers nothing', () => {
  for (const program of PROGRAMS) {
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

test('under the code page 65001 a name that is not UTF-8 is not stored', async () => {
  const qv = await startQuorvel({ env: { QUORVEL_ANSI_CODEPAGE: '65001' } });
  try {
    const docs = qv.shareWithUser('Docs', 'docs', { id: 'alice', password: 'secret99' });
    fs.writeFileSync(path.join(docs, 'n.txt'), 'n');
    if (process.getuid() === 0) fs.chmodSync(docs, 0o777);
    const inDocs = { dfdrttp: '02', dfdrtpa: 'DocsRW', dfdrpr: '', dfdrcn: 'docs' };

    // An upload of three files, two named in Windows-1252 bytes.
    const boundary = '----qvcodepage';
    const part = (head, content) => Buffer.concat([
      Buffer.from(`--${boundary}\r\n${head}\r\n\r\n`, 'latin1'), Buffer.from(content), Buffer.from('\r\n')]);
    const body = Buffer.concat([
      ...Object.entries({ ...qv.session('alice', '2', '87'), ...inDocs })
        .map(([k, v]) => part(`Content-Disposition: form-data; name="${k}"`, v)),
      part('Content-Disposition: form-data; name="file1"; filename="caf\xE9.txt"\r\nContent-Type: text/plain', 'cp1252'),
      part(`Content-Disposition: form-data; name="file2"; filename="${Buffer.from('café.txt').toString('latin1')}"`
        + '\r\nContent-Type: text/plain', 'utf-8'),
      part('Content-Disposition: form-data; name="file3"; filename="<b\xE9>.txt"\r\nContent-Type: text/plain', 'x'),
      Buffer.from(`--${boundary}--\r\n`),
    ]);
    const up = await fetch(qv.url('qvfile.exe'), {
      method: 'POST', body, headers: { 'content-type': `multipart/form-data; boundary=${boundary}` }, redirect: 'manual',
    });
    assert.equal(up.status, 200, qv.errorLog());
    assert.deepEqual(fs.readdirSync(docs).sort(), ['café.txt', 'n.txt']);
    // The page names the refused files in its own set, escaped: a byte that
    // is no UTF-8 shows the replacement character.
    assert.match(up.headers.get('content-type'), /charset=UTF-8/);
    const page = new TextDecoder('utf-8', { fatal: true }).decode(await up.arrayBuffer());
    assert.match(page, /Not stored: caf\uFFFD\.txt, &lt;b\uFFFD&gt;\.txt</);
    assert.equal(fs.readFileSync(path.join(docs, 'café.txt'), 'utf8'), 'utf-8');

    // A rename to such a name, and to a UTF-8 one.
    const rename = (to) => {
      const fields = new URLSearchParams({ ...qv.session('alice', '2', '95'), ...inDocs, ddrlst: '077n.txt' });
      return qv.post('qvfile.exe', {}, { body: `${fields}&dnwnm=${to}` });
    };
    assert.equal((await rename('r%E9.txt')).status, 200);
    assert.deepEqual(fs.readdirSync(docs).sort(), ['café.txt', 'n.txt']);
    assert.equal((await rename('r%C3%A9.txt')).status, 200);
    assert.deepEqual(fs.readdirSync(docs).sort(), ['café.txt', 'ré.txt']);
  } finally {
    await qv.stop();
  }
});
