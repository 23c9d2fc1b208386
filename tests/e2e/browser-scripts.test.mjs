// The script generator's functions in a real browser: the script that
// qvjs.exe serves, included by stand-in pages that carry exactly the forms,
// frame and fields the file manager page and the configuration pages give
// it. The posts the script makes are caught before they reach a program, so
// what the script sends is compared field by field.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel } from './lib/quorvel.mjs';
import { openBrowser, dialogs, freshPts, PAGE_TIMEOUT } from './lib/browser.mjs';

let qv;
let browser;
let page;
let talk;
let posts = [];       // { url, fields } of every post to qvfile.exe / qvcfg.exe
let viewerRequests = [];  // requests the clipboard viewer window was opened with
let listing = { count: '0', parent: '', items: [] };

// Wakes the waits of reached() when a request is recorded.
const waiting = new Set();
const recorded = () => { for (const wake of waiting) wake(); };

// Resolves once list() holds count entries, or when PAGE_TIMEOUT is over.
async function reached(list, count) {
  const deadline = Date.now() + PAGE_TIMEOUT;
  while (list().length < count && Date.now() < deadline) {
    let wake;
    let timer;
    await new Promise((r) => { wake = r; waiting.add(r); timer = setTimeout(r, deadline - Date.now()); });
    waiting.delete(wake);
    clearTimeout(timer);
  }
}

const latin1 = (s) => Buffer.from(s, 'latin1');

function hidden(name, value = '') {
  return `<INPUT TYPE=HIDDEN NAME="${name}" VALUE="${value}">`;
}

function fileManagerPage(pts, clipboard, lng = 'eng') {
  const common = ['ui', 'ut', 'lng', 'uuc', 'pts', 'dfdrttp', 'dfdrtpa', 'dfdrcn', 'fcfdtpt', 'fcfdals']
    .map((n) => hidden(n, n === 'lng' ? 'eng' : '')).join('\n');
  const requestForm = (suffix, attrs) => `<FORM METHOD="POST" ACTION="qvfile.exe" NAME="fmFolderR${suffix}"${attrs}>
${common}
${hidden('fcb')}
${hidden('dfdrpr', 'Docs/2006')}
${hidden('fcfdprn', clipboard.parent)}
${hidden('fcfdcrt', clipboard.name)}
${hidden('fcitm', clipboard.items)}
${hidden('ddrlst')}
${hidden('dnwnm')}
</FORM>`;
  const links = [86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99].map((id) => (id === 87
    ? '<A ID="b87" HREF="javascript:fdr_btn_click(document.frmUpload, document.frmUploadv, 87)">87</A>'
    : `<A ID="b${id}" HREF="javascript:fdr_btn_click(document.fmFolderR, document.fmFolderRv, ${id})">${id}</A>`)).join('\n');
  const uploads = Array.from({ length: 15 }, (_, i) => `<INPUT TYPE="FILE" NAME="file${i + 1}">`).join('\n');
  return `<HTML>
<HEAD>
 <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=${pts}&ui=&ut=&fcb=104&lf=&lng=${lng}&uuc=0&ecc=4"></SCRIPT>
</HEAD>
<BODY>
<FORM ACTION="qvfile.exe" ENCTYPE="multipart/form-data" METHOD="POST" NAME="frmUpload">
${hidden('fcb', '87')}
${uploads}
</FORM>
<IFRAME SRC="qvtest-dir.html" NAME="frameFolderView"></IFRAME>
${links}
${requestForm('', '')}
${requestForm('v', ' TARGET="_blank"')}
</BODY>
</HTML>`;
}

function folderViewPage() {
  const rows = listing.items.map((it) => `<TR><TD><INPUT TYPE="CHECKBOX" NAME="ddrlst" VALUE="${it}"></TD></TR>`).join('\n');
  const parent = listing.parent === null ? '' : `    <INPUT TYPE="HIDDEN" NAME="ddrprnt" VALUE="${listing.parent}"></TD>`;
  return `<HTML><BODY><FORM NAME="fmFolderR"><TABLE>
${rows}
${parent}
</TABLE>
  ${hidden('ddrlstt', listing.count)}
</FORM></BODY></HTML>`;
}

function configPage(pts, fcb, fields) {
  return `<HTML>
<HEAD>
 <SCRIPT LANGUAGE="JavaScript" SRC="qvjs.exe?pts=${pts}&ui=&ut=&fcb=104&lf=&lng=eng&uuc=0&ecc=3"></SCRIPT>
</HEAD>
<BODY>
<FORM METHOD="POST" ACTION="qvcfg.exe" NAME="fmConfig">
${hidden('fcb', fcb)}
${fields}
</FORM>
<INPUT ID="ok" NAME="null" VALUE="OK" TYPE="SUBMIT" onClick="javascript:form_submit(document.fmConfig)">
</BODY>
</HTML>`;
}

before(async () => {
  qv = await startQuorvel();
  browser = await openBrowser();
  page = await browser.newPage();
  talk = dialogs(page);
  const html = (route, body) => route.fulfill({
    status: 200, headers: { 'content-type': 'text/html; charset=ISO-8859-1' }, body: latin1(body),
  });
  await browser.route('**/cgi-bin/qv/qvtest-dir.html', (route) => html(route, folderViewPage()));
  for (const program of ['qvfile.exe', 'qvcfg.exe']) {
    await browser.route(`**/cgi-bin/qv/${program}`, (route) => {
      const req = route.request();
      let from = null;
      try {
        from = req.frame().page();
      } catch {
        // a request of a window that is only being opened
      }
      posts.push({ url: req.url(), page: from, type: req.headers()['content-type'] || '', body: req.postDataBuffer() });
      recorded();
      // No content: the page stays as it is, ticks and all.
      return route.fulfill({ status: 204 });
    });
  }
  await browser.route('**/cgi-bin/qv/qvclpbd.exe*', (route) => {
    const req = route.request();
    viewerRequests.push({ url: req.url(), method: req.method(), type: req.headers()['content-type'] || '',
      body: req.postDataBuffer() });
    recorded();
    return html(route, '<HTML><BODY>viewer</BODY></HTML>');
  });
});

after(async () => {
  await browser?.close();
  await qv?.stop();
});

function fields(post) {
  return Object.fromEntries(new URLSearchParams(post.body.toString('latin1')));
}

async function openFileManager(list, clipboard = { parent: '', name: '', items: '' }, lng = 'eng') {
  listing = list;
  posts = [];
  viewerRequests = [];
  talk.take();
  const pts = freshPts();
  await browser.route('**/cgi-bin/qv/qvtest-fm.html', (route) => route.fulfill({
    status: 200, headers: { 'content-type': 'text/html; charset=ISO-8859-1' }, body: latin1(fileManagerPage(pts, clipboard, lng)),
  }));
  await page.goto(qv.url('qvtest-fm.html'));
  await page.waitForFunction(() => typeof fdr_btn_click === 'function' && window.frames.frameFolderView?.document?.fmFolderR);
  await browser.unroute('**/cgi-bin/qv/qvtest-fm.html');
  return page;
}

const folderView = () => page.frame({ name: 'frameFolderView' });

async function tick(...codes) {
  for (const code of codes) await folderView().check(`input[value="${code}"]`);
}

// Clicks a command and waits for what follows: a post, or a dialog that
// stops it.
async function click(id, { expectPost = true } = {}) {
  const before = posts.length;
  await page.click(`#b${id}`);
  if (expectPost) {
    await reached(() => posts, before + 1);
    assert.equal(posts.length, before + 1, `button ${id} posted nothing; dialogs: ${JSON.stringify(talk.seen)}`);
    return posts[posts.length - 1];
  }
  // The click's script has run to its end, every dialog it asked
  // answered: the page runs this only after it.
  await page.evaluate(() => true);
  await page.waitForTimeout(300);
  assert.equal(posts.length, before, `button ${id} posted`);
  return null;
}

const LIST = { count: '4', parent: '06Docs', items: ['057report', '077notes.txt', '087data.bin', '034Folder2|pub'] };

test('Download posts the first ticked file, and refuses folders and an empty selection', async () => {
  await openFileManager(LIST);
  await click(86, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ['Please select a file']);

  await tick('057report', '077notes.txt');
  await click(86, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ['Please select a file'], 'a folder ticked first');

  await folderView().uncheck('input[value="057report"]');
  const post = await click(86);
  assert.equal(fields(post).fcb, '86');
  assert.equal(fields(post).ddrlst, '077notes.txt');
});

test('Open follows the kind and the access digit', async () => {
  await openFileManager({ count: '5', parent: '06Docs', items: ['057report', '077notes.txt', '087data.bin', '034Folder2|pub', '023Data'] });
  await tick('057report');
  let post = await click(92);
  assert.equal(fields(post).fcb, '92');
  assert.equal(fields(post).ddrlst, '057report');
  assert.equal(post.page, page, 'a folder opens through fmFolderR');

  await openFileManager({ count: '5', parent: '06Docs', items: ['057report', '077notes.txt', '087data.bin', '034Folder2|pub', '023Data'] });
  await tick('034Folder2|pub');
  post = await click(92);
  assert.equal(fields(post).ddrlst, '034Folder2', 'the code up to its shown name');

  await openFileManager({ count: '5', parent: '06Docs', items: ['057report', '077notes.txt', '087data.bin', '034Folder2|pub', '023Data'] });
  await tick('023Data');
  await click(92, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ["You do not have the permission to open '023Data'"]);

  await folderView().uncheck('input[value="023Data"]');
  await tick('077notes.txt', '087data.bin');
  post = await click(92);
  assert.notEqual(post.page, page, 'a file the browser shows opens in a new window');
  assert.equal(fields(post).ddrlst, '077notes.txt');
  assert.equal(await folderView().isChecked('input[value="087data.bin"]'), false, 'the other ticks are cleared');
});

test('Copy and Delete post every ticked code in page order; Delete asks first', async () => {
  await openFileManager(LIST);
  await click(93, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ['Please select an item']);
  await tick('087data.bin', '057report', '077notes.txt');
  let post = await click(93);
  assert.equal(fields(post).fcb, '93');
  assert.equal(fields(post).ddrlst, '057report|077notes.txt|087data.bin');

  await openFileManager(LIST);
  await tick('057report', '087data.bin');
  talk.answer({ accept: false });
  await click(96, { expectPost: false });
  assert.deepEqual(talk.take(), [{ type: 'confirm', message: 'All selected file(s), folder(s) and sub-folder(s) will be deleted!' }]);
  talk.answer({ accept: true });
  post = await click(96);
  assert.equal(fields(post).fcb, '96');
  assert.equal(fields(post).ddrlst, '057report|087data.bin');
});

test('Rename asks for the new name and refuses an empty answer or a single blank', async () => {
  await openFileManager({ count: '3', parent: '06Docs', items: ['017Shares', '077notes.txt', '087data.bin'] });
  await tick('017Shares');
  await click(95, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ['Please select an item'], 'a top-level folder cannot be renamed');

  await folderView().uncheck('input[value="017Shares"]');
  await tick('077notes.txt', '087data.bin');
  for (const answer of [{ accept: false }, { accept: true, text: '' }, { accept: true, text: ' ' }]) {
    talk.answer(answer);
    await click(95, { expectPost: false });
    const seen = talk.take();
    assert.deepEqual(seen.map((d) => d.type), ['prompt', 'alert']);
    assert.equal(seen[0].message, 'The current name is:notes.txt\nPlease enter the new name');
    assert.equal(seen[1].message, 'The new name is required');
  }
  talk.answer({ accept: true, text: '  ' });
  const post = await click(95);
  assert.deepEqual([fields(post).fcb, fields(post).ddrlst, fields(post).dnwnm], ['95', '077notes.txt', '  ']);
  assert.equal(await folderView().isChecked('input[value="087data.bin"]'), false);
});

test('A single item counts only when ticked; an empty folder has nothing to select', async () => {
  await openFileManager({ count: '1', parent: '06Docs', items: ['057report'] });
  for (const id of [92, 93, 96]) {
    await click(id, { expectPost: false });
    assert.deepEqual(talk.take().map((d) => d.message), ['Please select an item'], `button ${id}`);
  }
  await tick('057report');
  const post = await click(93);
  assert.equal(fields(post).ddrlst, '057report');

  await openFileManager({ count: '0', parent: '06Docs', items: [] });
  for (const id of [86, 92, 93, 95, 96]) {
    await click(id, { expectPost: false });
    assert.equal(talk.take().length, 1, `button ${id}`);
  }
});

test('Up and Top post the parent item; Top also empties the parent chain; New, Paste and Clear post their id', async () => {
  await openFileManager(LIST);
  let post = await click(88);
  assert.deepEqual([fields(post).fcb, fields(post).ddrlst, fields(post).dfdrpr], ['88', '06Docs', 'Docs/2006']);
  await openFileManager(LIST);
  post = await click(89);
  assert.deepEqual([fields(post).fcb, fields(post).ddrlst, fields(post).dfdrpr], ['89', '06Docs', '']);
  for (const id of [90, 94, 98]) {
    await openFileManager(LIST);
    post = await click(id);
    assert.equal(fields(post).fcb, String(id));
    }
  await openFileManager(LIST);
  await click(91, { expectPost: false });
  assert.equal(talk.take().length, 0, '91 does nothing');
  await click(99, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ["It's not supported"]);
});

test('Upload posts the upload form only when a file is chosen', async () => {
  await openFileManager(LIST);
  await click(87, { expectPost: false });
  assert.deepEqual(talk.take().map((d) => d.message), ['Please select a file']);
  await page.setInputFiles('input[name="file3"]', { name: 'up.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') });
  const post = await click(87);
  assert.match(post.type, /^multipart\/form-data/);
  const body = post.body.toString('latin1');
  assert.match(body, /name="fcb"\r\n\r\n87\r\n/);
  assert.match(body, /name="file3"; filename="up.txt"/);
});

test('View clipboard opens the viewer with the clipboard in the page\'s own character set', async () => {
  await openFileManager(LIST, { parent: 'Docs/Année', name: 'café & co', items: '057Résumé|077a+b.txt' });
  const popup = browser.waitForEvent('page');
  await page.click('#b97');
  const viewer = await popup;
  await reached(() => viewerRequests, 1);
  assert.equal(viewerRequests.length, 1);
  // Posted: a clipboard of thousands of items is longer than any address a
  // program can be started with.
  const [req] = viewerRequests;
  const url = new URL(req.url);
  assert.equal(url.pathname, '/cgi-bin/qv/qvclpbd.exe');
  assert.equal(url.search, '');
  assert.equal(req.method, 'POST');
  assert.equal(req.type, 'application/x-www-form-urlencoded');
  const query = req.body.toString('latin1');
  assert.deepEqual(query.split('&').map((p) => p.split('=')[0]),
    ['uuc', 'lng', 'pts', 'fcb', 'ut', 'ui', 'lf', 'fcfdprn', 'fcfdcrt', 'fcitm']);
  assert.match(query, /^uuc=0&lng=eng&pts=-?\d+&fcb=97&ut=&ui=&lf=&/);
  // Latin-1 bytes, not UTF-8: "é" is %E9.
  assert.match(query, /&fcfdprn=Docs%2FAnn%E9e&fcfdcrt=caf%E9\+%26\+co&fcitm=057R%E9sum%E9%7C077a%2Bb\.txt$/);
  assert.equal(posts.length, 0);
  await viewer.close();
});

test('Configuration forms check their fields before they post', async () => {
  const pts = freshPts();
  const open = async (fcb, fieldHtml) => {
    posts = [];
    talk.take();
    await browser.route('**/cgi-bin/qv/qvtest-cfg.html', (route) => route.fulfill({
      status: 200, headers: { 'content-type': 'text/html; charset=ISO-8859-1' }, body: latin1(configPage(pts, fcb, fieldHtml)),
    }));
    await page.goto(qv.url('qvtest-cfg.html'));
    await page.waitForFunction(() => typeof form_submit === 'function');
    await browser.unroute('**/cgi-bin/qv/qvtest-cfg.html');
  };
  const ok = async (expectPost) => {
    const before = posts.length;
    await page.click('#ok');
    if (expectPost) await reached(() => posts, before + 1);
    else await page.waitForTimeout(300);
    assert.equal(posts.length, before + (expectPost ? 1 : 0));
    return talk.take().map((d) => d.message);
  };

  for (const fcb of ['57', '58', '25', '26']) {
    await open(fcb, '<INPUT TYPE="TEXT" NAME="cfpthnm" VALUE="">');
    assert.deepEqual(await ok(false), ["Please enter folder's full name."], `form ${fcb}`);
    await page.fill('input[name="cfpthnm"]', 'C:\\temp');
    assert.deepEqual(await ok(true), [], `form ${fcb}`);
    }

  await open('59', '<INPUT TYPE="TEXT" NAME="calisrt" VALUE=""><INPUT TYPE="TEXT" NAME="cfpthnm" VALUE="">');
  assert.deepEqual(await ok(false), ["Please enter folder's alias."]);
  await page.fill('input[name="calisrt"]', 'pub');
  assert.deepEqual(await ok(false), ["Please enter folder's full name."]);
  await page.fill('input[name="cfpthnm"]', 'C:\\pub');
  assert.deepEqual(await ok(true), []);

  await open('73', '<SELECT NAME="sui"><OPTION VALUE="2alice">alice</OPTION><OPTION VALUE="1bob" SELECTED>bob</OPTION></SELECT>');
  talk.answer({ accept: false });
  assert.deepEqual(await ok(false), ['bob is going to be deleted!']);
  talk.answer({ accept: true });
  assert.deepEqual(await ok(true), ['bob is going to be deleted!']);

  await open('56', '<INPUT TYPE="TEXT" NAME="cfpthnm" VALUE="">');
  assert.deepEqual(await ok(true), [], 'a form without a check posts at once');
});

test('Texts of a language library that hold quotes, backslashes or markup are shown as they are', async () => {
  // A translation is outside text: whatever it holds, the script still
  // parses and every button shows the text unchanged.
  const texts = {
    10850: 'Pick "one" \\ two',
    10851: 'file\\',
    10852: 'end</script><b>x \u00e9',
    10853: 'two\nlines',
    12120: "No 'read' & \"open\"",
  };
  const library = path.join(qv.installDir, 'rsc', 'qvtst.dll');
  // The library's own format: one "number=text" line each, with a backslash
  // and a line break written as \\ and \n.
  const line = ([n, t]) => `${n}=${t.replace(/\\/g, '\\\\').replace(/\n/g, '\\n')}`;
  fs.writeFileSync(library, `QVRSC 1\n${Object.entries(texts).map(line).join('\n')}\n`);
  fs.chmodSync(library, 0o644);
  try {
    await openFileManager({ ...LIST, count: '5', items: [...LIST.items, "030Anon|it's"] }, undefined, 'tst');
    const shown = async (id, ...codes) => {
      for (const code of codes) await tick(code);
      await click(id, { expectPost: false });
      return talk.take().map((d) => d.message);
    };
    assert.deepEqual(await shown(99), ['end</script><b>x \u00e9']);
    assert.deepEqual(await shown(92), ['Pick "one" \\ two']);
    assert.deepEqual(await shown(86), ['file\\']);
    talk.answer({ accept: false });
    assert.deepEqual(await shown(96, '057report'), ['two\nlines']);
    await folderView().uncheck('input[value="057report"]');
    assert.deepEqual(await shown(92, "030Anon|it's"), [`No 'read' & "open" 'it's'`]);
  } finally {
    fs.rmSync(library, { force: true });
  }
});
