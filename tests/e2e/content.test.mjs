// The content programs and the site's static files in the served set-up:
// the logo and site image reach the default images through the redirect,
// the help pages and the welcome message come from the installation, and
// every image a help page or the clipboard viewer names is served.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, sourceDir } from './lib/quorvel.mjs';

const site = path.join(sourceDir, 'site');
const imagesDir = path.join(site, 'docroot', 'images', 'qv', 'qvimg');
const helpDir = path.join(site, 'install', 'hlp', 'eng');
let qv;

before(async () => {
  qv = await startQuorvel();
});
after(async () => {
  await qv?.stop();
});

// A GET that is tried once more when the kept-alive connection was closed
// by the server while we waited (the request never reached a program).
async function get(url) {
  try {
    return await qv.get(url);
  } catch (e) {
    if (!/UND_ERR_SOCKET|ECONNRESET/.test(String(e.cause?.code))) {
      throw new Error(`${url}: ${e.message} (${e.cause?.code}: ${e.cause?.message})`);
    }
    return qv.get(url);
  }
}

// Fetches a URL and checks that it is the image file of the site.
async function assertSiteImage(url, name) {
  const res = await get(url);
  assert.equal(res.status, 200, `${url}\n${qv.errorLog()}`);
  assert.equal(res.headers.get('content-type'), 'image/gif', url);
  assert.deepEqual(res.body, fs.readFileSync(path.join(imagesDir, name)), url);
}

// The image names in the IMG and background sources of a page.
function imageNames(html) {
  return [...html.matchAll(/(?:SRC="|url\()([^")]*\.gif)/gi)].map((m) => m[1]);
}

test('every image of the site is served under /images/qv/qvimg/', async () => {
  const names = fs.readdirSync(imagesDir).filter((n) => n.endsWith('.gif'));
  assert.ok(names.length >= 24);
  for (const name of names) {
    await assertSiteImage(`/images/qv/qvimg/${name}`, name);
    // The address the pages use, relative to the programs.
    await assertSiteImage(`../../images/qv/qvimg/${name}`, name);
  }
});

test('logo and site image: the default by redirect, a custom one byte for byte', async () => {
  for (const [query, name] of [['img=l', 'qvlogo60x120.gif'], ['img=s', 'qvsite42x530.gif'], ['img=x', 'qvlogo60x120.gif']]) {
    const res = await get(`qvimg.exe?${query}&pts=1&ui=&ut=`);
    assert.equal(res.status, 302, query);
    assert.equal(res.location, `../../images/qv/qvimg/${name}`);
    await assertSiteImage(new URL(res.location, qv.url('qvimg.exe')).href, name);
  }

  const custom = Buffer.from('GIF89a custom logo \r\n\0\xff;', 'latin1');
  const folder = path.join(qv.installDir, 'cstm', 'cimg');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'logo80x160'), custom);
  fs.chmodSync(path.join(folder, 'logo80x160'), 0o644);
  fs.chmodSync(path.join(qv.installDir, 'cstm'), 0o755);
  fs.chmodSync(folder, 0o755);
  const res = await get('qvimg.exe?img=l');
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'image/gif');
  assert.deepEqual(res.body, custom);
});

test('each help page is served with its images and links', async () => {
  const topics = fs.readdirSync(helpDir).map((f) => f.replace(/^qvh(.*)eng\.html$/, '$1'));
  assert.ok(topics.includes('index') && topics.includes('files'));
  const images = new Set();
  for (const topic of topics) {
    const res = await get(`qvhlp.exe?uuc=0&lng=eng&htpc=${topic}`);
    assert.equal(res.status, 200, topic);
    assert.equal(res.headers.get('content-type'), 'text/html; charset=ISO-8859-1');
    assert.deepEqual(res.body, fs.readFileSync(path.join(helpDir, `qvh${topic}eng.html`)), topic);
    for (const src of imageNames(res.text)) images.add(src);
    for (const m of res.text.matchAll(/HREF="(qvhlp\.exe\?[^"]*)"/g)) {
      const linked = new URL(m[1].replaceAll('&amp;', '&'), qv.url('qvhlp.exe')).searchParams.get('htpc');
      assert.ok(topics.includes(linked), `${topic} links to ${linked}`);
    }
  }
  assert.ok(images.size > 0);
  for (const src of images) {
    await assertSiteImage(new URL(src, qv.url('qvhlp.exe')).href, path.basename(src));
  }
  // A topic that tries to leave the help folder gets the index page.
  const res = await get('qvhlp.exe?lng=eng&htpc=..%5C..%5Ccfg%5Cgeneral%5Cquorvel');
  assert.deepEqual(res.body, fs.readFileSync(path.join(helpDir, 'qvhindexeng.html')));
});

test('the welcome frame shows the default welcome message as UTF-8', async () => {
  const res = await get('qvwlcm.exe?uuc=0&lng=eng');
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'text/html; charset=UTF-8');
  assert.deepEqual(res.body, fs.readFileSync(path.join(site, 'install', 'msg', 'qvwlcm.html')));
});

test('the clipboard viewer shows the clipboard of a logged-on user, with its images', async () => {
  qv.updateMain({ 2: '1' });  // users may log on
  qv.addAccount({ type: 'user', id: 'alice', password: 'secret99' });
  // Stamps made with the installation's session key, by the web server's
  // user when we run as root, so that the key it may make stays theirs.
  const stamp = (age = 0) => {
    const { pts: p, lf: l } = qv.session('alice', '2', '97', age);
    return [p, l];
  };
  const [pts, lf] = stamp();
  const query = new URLSearchParams({
    uuc: '0', lng: 'eng', pts, fcb: '97', ut: '2', ui: 'alice', lf,
    fcfdprn: 'Projects/2024', fcfdcrt: 'Q&A', fcitm: '057Reports|077notes <1>.txt|088data.bin',
  });
  const res = await get(`qvclpbd.exe?${query}`);
  assert.equal(res.status, 200, `${res.location}\n${qv.errorLog()}`);
  assert.match(res.text, />Reports<\/TD>/);
  assert.match(res.text, />notes &lt;1&gt;\.txt<\/TD>/);
  assert.match(res.text, />\/Projects\/2024\/Q&amp;A<\/TD>/);
  const images = imageNames(res.text);
  assert.ok(images.length >= 4);
  for (const src of images) {
    await assertSiteImage(new URL(src, qv.url('qvclpbd.exe')).href, path.basename(src));
  }
  // A page older than the session length: back to the entry page.
  const [oldPts, oldLf] = stamp(61 * 60000);
  query.set('pts', oldPts);
  query.set('lf', oldLf);
  const stale = await get(`qvclpbd.exe?${query}`);
  assert.equal(stale.status, 302);
  assert.equal(stale.location, 'qv.exe?refn=10008');
});
