// The configuration program through Apache: a GET goes back to the entry
// page, each account type is refused the ids outside its groups and gets
// its own first page, and the built-in administrator's summary counts what
// the installation holds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, binDir, testBinDir } from './lib/quorvel.mjs';

const ready = fs.existsSync(path.join(binDir, 'qvcfg.exe')) && fs.existsSync(path.join(testBinDir, 'qvstamp'));
let qv;

before(async () => {
  if (!ready) return;
  qv = await startQuorvel();
  qv.updateMain({ 1: '1', 2: '1' });
  qv.addRoot('pub', qv.sharesDir, { uses: ['docs'] });
  qv.addPermission('docs', { root: 'pub', users: ['ann'] });
  qv.addAccount({ type: 'user', id: 'ann', password: 'ann-pw1', permissions: ['docs'] });
  qv.addAccount({ type: 'admin', id: 'boss', password: 'boss-pw1' });
  qv.addAccount({ type: 'admin', id: 'gone', password: 'gone-pw1', suspended: true });
});
after(async () => {
  await qv?.stop();
});

const session = (ui, ut, fcb) => qv.session(ui, ut, fcb);

const ACCOUNTS = { 0: '1', 1: 'boss', 2: 'ann' };

test('a GET of the configuration program goes to the entry page', async (t) => {
  if (!ready) return t.skip('qvcfg.exe or qvstamp is not built yet');
  const res = await qv.get('qvcfg.exe?fcb=14&ut=0&ui=1');
  assert.equal(res.status, 302);
  assert.equal(res.location, 'qv.exe?refn=10007');
});

test('each account type is refused the ids outside its groups', async (t) => {
  if (!ready) return t.skip('qvcfg.exe or qvstamp is not built yet');
  const refused = { 0: ['27', '31', '39', '45', '49', '81'], 1: ['24', '28', '57', '82'], 2: ['20', '59', '69', '56'] };
  for (const [ut, ids] of Object.entries(refused)) {
    for (const id of ids) {
      const res = await qv.post('qvcfg.exe', session(ACCOUNTS[ut], ut, id));
      assert.equal(res.status, 302, `type ${ut} id ${id}`);
      assert.equal(res.location, 'qv.exe?refn=10012', `type ${ut} id ${id}`);
    }
  }
});

test('the settings entry shows the summary or the profile of each type', async (t) => {
  if (!ready) return t.skip('qvcfg.exe or qvstamp is not built yet');
  const first = { 0: 'Configuaration Summary', 1: 'Configuaration Summary', 2: 'My Profile Summary' };
  for (const ut of ['0', '1', '2']) {
    const res = await qv.post('qvcfg.exe', session(ACCOUNTS[ut], ut, '14'));
    assert.equal(res.status, 200, qv.errorLog());
    assert.match(res.headers.get('content-type'), /^text\/html; charset=ISO-8859-1$/);
    assert.ok(res.text.includes(`&nbsp;${first[ut]}</FONT>`), `type ${ut}`);
    assert.match(res.text, /<SCRIPT LANGUAGE="JavaScript" SRC="qvjs\.exe\?pts=[^"]*&fcb=104&[^"]*&ecc=3"><\/SCRIPT>/);
  }
  const summary = await qv.post('qvcfg.exe', session('1', '0', '20'));
  const value = (caption) => new RegExp(`>${caption}</FONT></TD>\\r\\n[^\\r]*\\r\\n +<TD WIDTH="240PX"><FONT[^>]*>([^<]*)</FONT>`)
    .exec(summary.text)?.[1];
  assert.equal(value('Administrator'), '1', 'the suspended administrator is not counted');
  assert.equal(value('User'), '1');
  assert.equal(value('Root'), '1');
  assert.equal(value('Permission'), '1');
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header/);
});
