// The limits of the served Apache configuration: a request body over
// QUORVEL_MAX_UPLOAD is refused with a clear answer before any program runs
// (nothing is spooled), the setting takes no value the programs could not
// handle, request lines are long enough for the clipboard viewer's
// address with a large clipboard, and a request line no program could be
// started with is answered 414.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { startQuorvel, sourceDir } from './lib/quorvel.mjs';

let qv;

before(async () => {
  qv = await startQuorvel({ env: { QUORVEL_MAX_UPLOAD: '64K' } });
  qv.shareWithUser('Docs', 'docs', { id: 'alice', password: 'secret99' });
});
after(async () => {
  await qv?.stop();
});

const session = (fcb) => qv.session('alice', '2', fcb);
const inDocs = { dfdrttp: '02', dfdrtpa: 'DocsRW', dfdrpr: '', dfdrcn: 'docs' };

async function upload(bytes) {
  const form = new FormData();
  for (const [k, v] of Object.entries({ ...session('87'), ...inDocs })) form.append(k, v);
  form.append('file1', new Blob([bytes]), 'big.bin');
  return fetch(qv.url('qvfile.exe'), { method: 'POST', body: form, redirect: 'manual' });
}

test('an upload over the limit is refused before any program runs', async () => {
  const over = await upload(Buffer.alloc(80 * 1024, 7));
  assert.equal(over.status, 413);
  assert.match(await over.text(), /larger than this site takes \(at most 65536 bytes\); nothing of it was stored/);
  assert.deepEqual(fs.readdirSync(path.join(qv.installDir, 'qvtmp')), []);
  assert.ok(!fs.existsSync(path.join(qv.sharesDir, 'docs', 'big.bin')));

  const under = await upload(Buffer.alloc(32 * 1024, 7));
  assert.equal(under.status, 200, qv.errorLog());
  assert.equal(fs.statSync(path.join(qv.sharesDir, 'docs', 'big.bin')).size, 32 * 1024);
});

test('QUORVEL_MAX_UPLOAD takes sizes the programs can handle, and only those', () => {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-limit-'));
  try {
    const conf = (value) => {
      const env = { ...process.env };
      if (value === undefined) delete env.QUORVEL_MAX_UPLOAD;
      else env.QUORVEL_MAX_UPLOAD = value;
      const res = spawnSync(path.join(sourceDir, 'tools', 'apache-conf.sh'), [tmp, '8080'], { env, encoding: 'utf8' });
      const text = res.status === 0 ? fs.readFileSync(path.join(tmp, 'apache', 'httpd.conf'), 'utf8') : '';
      return { status: res.status, stderr: res.stderr, body: /^LimitRequestBody (\d+)$/m.exec(text)?.[1] };
    };
    for (const [value, body] of [[undefined, '2147483647'], ['1', '1'], ['64K', '65536'], ['10m', '10485760'],
      ['1G', '1073741824'], ['2147483647', '2147483647']]) {
      const r = conf(value);
      assert.equal(r.status, 0, `${value}: ${r.stderr}`);
      assert.equal(r.body, body, value);
    }
    for (const value of ['0', '2G', '2147483648', '99999999999', '-1', '1.5M', 'lots']) {
      const r = conf(value);
      assert.notEqual(r.status, 0, value);
      assert.match(r.stderr, /QUORVEL_MAX_UPLOAD/, value);
    }
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
});

test('the clipboard viewer shows a clipboard of 400 copied items', async () => {
  const items = Array.from({ length: 400 }, (_, i) => `077report-${String(i).padStart(3, '0')} (final).txt`);
  const { pts, lf } = session('97');
  const query = new URLSearchParams({
    uuc: '0', lng: 'eng', pts, fcb: '97', ut: '2', ui: 'alice', lf,
    fcfdprn: 'docs', fcfdcrt: '', fcitm: items.join('|'),
  });
  // Far beyond the 8190 bytes a request line may have by default.
  assert.ok(query.toString().length > 12000);
  const res = await qv.get(`qvclpbd.exe?${query}`);
  assert.equal(res.status, 200, `${res.location}\n${qv.errorLog()}`);
  assert.equal((res.text.match(/>report-\d{3} \(final\)\.txt<\/TD>/g) ?? []).length, 400);
});

// A program starts with its address in one environment string, which Linux
// takes up to 128 KiB: a longer request line is refused before any program
// runs, with 414 (not 500 and "Argument list too long" in the error log);
// the longest line taken reaches the program.
test('a request line over 127 KiB is answered 414, the longest one taken reaches the program', async () => {
  const { pts, ui, ut, lf } = session('13');
  const head = `pts=${pts}&ui=${ui}&ut=${ut}&fcb=13&lf=${lf}&lng=eng&uuc=0&x=`;
  // Apache takes a line one byte longer than its LimitRequestLine (130048).
  const room = 130049 - `GET /cgi-bin/qv/qvdir.exe?${head} HTTP/1.1`.length;
  for (const [n, refused] of [[room, false], [room + 1, true], [200 * 1024, true], [2 * 1024 * 1024, true]]) {
    const res = await qv.get(`qvdir.exe?${head}${'a'.repeat(n)}`);
    if (refused) assert.equal(res.status, 414, `${n}: ${res.status}`);
    else assert.equal(res.status, 200, `${n}: ${res.status}\n${qv.errorLog().slice(-2000)}`);
  }
  assert.doesNotMatch(qv.errorLog(), /Argument list too long/);
});
