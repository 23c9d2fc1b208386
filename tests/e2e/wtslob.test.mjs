// The CGI runtime library behind a real Apache: headers the server accepts,
// redirects, binary bodies, file downloads, browser-style multipart uploads
// and the NPH form, through a small CGI program that uses the library.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { startQuorvel, testBinDir } from './lib/quorvel.mjs';

const program = path.join(testBinDir, 'qvlobcgi.exe');
let qv;
let nphCopy;

before(async () => {
  // The same program under an NPH name: the server passes its output on as is.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'qv-nph-'));
  nphCopy = path.join(dir, 'nph-qvlob.exe');
  fs.copyFileSync(program, nphCopy);
  qv = await startQuorvel({ programs: [program, nphCopy] });
});

after(async () => {
  await qv?.stop();
  if (nphCopy) fs.rmSync(path.dirname(nphCopy), { recursive: true, force: true });
});

// Files the web server's user must be able to reach.
function serverOwned(target) {
  if (process.getuid() === 0) fs.chownSync(target, ...serverIds());
}

function serverIds() {
  const stat = fs.statSync(path.join(qv.installDir, 'qvtmp'));
  return [stat.uid, stat.gid];
}

test('a page gets the default header and its lines', async () => {
  const res = await qv.get('qvlobcgi.exe?do=page&a=x+y%26z');
  assert.equal(res.status, 200, res.text + qv.errorLog());
  assert.equal(res.headers.get('content-type'), 'text/html');
  assert.equal(res.text, '<p>a=x y&z</p>\r\n<p>count=2</p>\r\n');
});

test('a redirect reaches the browser with its location', async () => {
  const res = await qv.get('qvlobcgi.exe?do=redirect');
  assert.equal(res.status, 302);
  assert.equal(res.location, 'qv.exe?refn=10002');
});

test('statuses: not found, a bad status, a location with a line break', async () => {
  const notFound = await qv.get('qvlobcgi.exe?do=status&code=404');
  assert.equal(notFound.status, 404);
  assert.equal(notFound.text, '');
  const bad = await qv.get('qvlobcgi.exe?do=status&code=299');
  assert.equal(bad.status, 501);
  assert.match(bad.text, /Status Code format is wrong/);
  const split = await qv.get('qvlobcgi.exe?do=status&code=302&location=a.htm%0D%0ASet-Cookie:+s%3D1');
  assert.equal(split.headers.get('set-cookie'), null);
  assert.equal(split.headers.get('location'), null);
  assert.doesNotMatch(qv.errorLog(), /malformed header|Premature end of script headers/);
});

test('binary bodies and files arrive byte for byte', async () => {
  const bin = await qv.get('qvlobcgi.exe?do=binary');
  assert.equal(bin.status, 200);
  assert.equal(bin.headers.get('content-type'), 'application/octet-stream');
  assert.deepEqual(bin.body, Buffer.from('A\0B\r\nC\n', 'latin1'));

  const data = crypto.randomBytes(300000);
  const file = path.join(qv.sharesDir, 'report.PDF');
  fs.writeFileSync(file, data);
  serverOwned(file);
  const res = await qv.get(`qvlobcgi.exe?do=file&path=${encodeURIComponent(qv.winPath(file))}`);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'application/pdf');
  assert.ok(res.body.equals(data));

  // A file that cannot be opened leaves the program free to redirect.
  const gone = await qv.get(`qvlobcgi.exe?do=file&path=${encodeURIComponent('C:\\shares\\gone.zip')}`);
  assert.equal(gone.status, 302);
  assert.equal(gone.location, 'qv.exe?refn=10024');
});

test('browser uploads are saved byte for byte and leave no temporary file', async () => {
  const target = fs.mkdtempSync(path.join(qv.sharesDir, 'up-'));
  serverOwned(target);
  const files = [1, 20480, 20481, 65536, 1 << 20].map((n) => crypto.randomBytes(n));
  const form = new FormData();
  form.append('note', 'line 1\r\nline 2 \u00e9');
  files.forEach((bytes, i) => form.append(`f${i}`, new Blob([bytes]), `C:\\docs\\file${i}.bin`));
  const tmp = qv.winPath(path.join(qv.installDir, 'qvtmp'));
  const res = await fetch(qv.url(`qvlobcgi.exe?do=upload&tmp=${encodeURIComponent(tmp)}` +
    `&save=${encodeURIComponent(qv.winPath(target))}`), { method: 'POST', body: form });
  const text = Buffer.from(await res.arrayBuffer()).toString('latin1');
  assert.equal(res.status, 200, text + qv.errorLog());
  const lines = text.split('\r\n');
  assert.equal(lines[0], 'note=line 1\r');
  assert.equal(lines[1], 'line 2 \u00c3\u00a9');
  assert.equal(lines[2], `count=${files.length}`);
  files.forEach((bytes, i) => {
    assert.equal(lines[3 + 3 * i], `name=file${i}.bin`);
    assert.equal(lines[4 + 3 * i], `size=${bytes.length}`);
    assert.equal(lines[5 + 3 * i], 'saved=0');
    assert.ok(fs.readFileSync(path.join(target, `file${i}.bin`)).equals(bytes), `file${i}`);
  });
  assert.deepEqual(fs.readdirSync(path.join(qv.installDir, 'qvtmp')), []);
});

// Apache writes the whole request body to the program before it reads the
// answer. A program that stopped reading at its form limit and then wrote
// more than a pipe holds would wait for Apache, and Apache for it, until the
// server's timeout (120 s): what the program does not take of the body is
// read and dropped before it answers. Each body here runs 2 MB past what
// the program takes, and the page is 2 MB.
test('a body longer than the program takes is answered at once, not at the server\'s timeout', async () => {
  const past = 'p'.repeat(2 << 20);
  const boundary = 'qvE2eBoundary91';
  const cases = [
    { what: 'a form past the limit', type: 'application/x-www-form-urlencoded', body: `a=hello&pad=${past}` },
    { what: 'a body of a type the program does not read', type: 'text/plain', body: past, a: '' },
    {
      what: 'bytes after a multipart form\'s closing line',
      type: `multipart/form-data; boundary=${boundary}`,
      body: `--${boundary}\r\nContent-Disposition: form-data; name="a"\r\n\r\nhello\r\n--${boundary}--\r\n${past}`,
      query: '&multipart=1',
    },
  ];
  for (const c of cases) {
    const res = await qv.post(`qvlobcgi.exe?do=form&lines=2048${c.query ?? ''}`, {}, {
      headers: { 'content-type': c.type }, body: c.body, signal: AbortSignal.timeout(30000),
    });
    assert.equal(res.status, 200, c.what + qv.errorLog());
    const lines = res.text.split('\r\n');
    assert.match(lines[0], new RegExp(`^a=${c.a ?? 'hello'} read=`), c.what);
    assert.equal(lines.length, 2048 + 2, c.what);
  }
});

// A body sent in chunks comes without a length: the program reads no form
// from it, and still takes it to its end before it answers, as any body it
// does not read. Else Apache, writing the body first, waits on the full
// pipe while the program waits on its answer (a long page), or finds the
// pipe closed when the program has ended (a short one: "Broken pipe ...
// Error writing request body to script" in its log).
test('a body sent in chunks is taken to its end before the answer', async () => {
  const chunk = 'c'.repeat(64 << 10);
  for (const lines of [1, 2048]) {
    const res = await postChunked(`qvlobcgi.exe?do=form&lines=${lines}`, Array(32).fill(chunk), 30000);
    assert.equal(res.status, 200, `${lines} lines` + qv.errorLog());
    const text = res.body.toString('latin1').split('\r\n');
    assert.equal(text[0], 'a= read=0', `${lines} lines`);
    assert.equal(text.length, lines + 2, `${lines} lines`);
  }
  assert.doesNotMatch(qv.errorLog(), /Error writing request body|Broken pipe/);
});

// A POST whose body goes in the chunks given (Transfer-Encoding: chunked,
// no Content-Length); its status and whole body.
function postChunked(p, chunks, timeoutMs) {
  return new Promise((resolve, reject) => {
    const req = http.request(qv.url(p), {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded', 'transfer-encoding': 'chunked' },
      timeout: timeoutMs,
    }, (res) => {
      const parts = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () => resolve({ status: res.statusCode, body: Buffer.concat(parts) }));
      res.on('error', reject);
    });
    req.on('timeout', () => req.destroy(new Error(`no answer within ${timeoutMs} ms`)));
    req.on('error', reject);
    for (const c of chunks) req.write(c);
    req.end();
  });
}

test('a cookie line goes out with the header', async () => {
  const res = await qv.get('qvlobcgi.exe?do=cookie', { headers: { cookie: 'c=7; d=8' } });
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('set-cookie'), 'sid=42; PATH=/');
  assert.equal(res.text, 'cookie=7\r\n');
});

test('an NPH program writes the whole response itself', async () => {
  const res = await qv.get('nph-qvlob.exe?do=page&a=1', {
    headers: { connection: 'close' }, signal: AbortSignal.timeout(10000),
  });
  assert.equal(res.status, 200, qv.errorLog());
  assert.match(res.headers.get('server'), /Apache/);
  assert.match(res.headers.get('date'), /^\w{3}, \d\d \w{3} \d{4} \d\d:\d\d:\d\d GMT$/);
  assert.equal(res.text, '<p>a=1</p>\r\n<p>count=2</p>\r\n');
});
