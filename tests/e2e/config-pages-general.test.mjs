// The configuration pages of the main configuration through Apache, saved
// at the same time: the logon types page and the user home folder page
// posted side by side each keep their change, and the entry page never
// sees a configuration it cannot read meanwhile.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { startQuorvel, readCfg } from './lib/quorvel.mjs';

let qv;

before(async () => {
  qv = await startQuorvel();
});
after(async () => {
  await qv?.stop();
});

const session = (ui, ut, fcb) => qv.session(ui, ut, fcb);

const SAVED = '&nbsp;The following data has been saved.</FONT>';

test('20 logon type saves beside 20 home folder saves keep both pages\' last values', { timeout: 300000 }, async () => {
  const homes = [];
  for (let i = 0; i < 20; i++) {
    homes.push(path.join(qv.sharesDir, `home${i}`));
    fs.mkdirSync(homes[i], { recursive: true });
  }
  // Every save keeps the administrators' right; users' and anonymous
  // visitors' rights take turns.
  const rightsOf = (i) => (i % 2 ? ['1', '2'] : ['1', '3']);
  // Sessions made beforehand, so that nothing but the requests runs while
  // they are under way.
  const logonSessions = homes.map(() => session('1', '0', '56'));
  const homeSessions = homes.map(() => session('1', '0', '58'));
  const logonTypes = async () => {
    for (let i = 0; i < 20; i++) {
      const fields = Object.entries(logonSessions[i]);
      for (const k of rightsOf(i)) fields.push(['clgn', k]);
      const res = await qv.post('qvcfg.exe', fields);
      assert.ok(res.text.includes(SAVED), `logon types save ${i}: ${res.text.slice(0, 300)}`);
    }
  };
  const homeFolder = async () => {
    for (let i = 0; i < 20; i++) {
      const res = await qv.post('qvcfg.exe', { ...homeSessions[i], cfpthnm: qv.winPath(homes[i]) });
      assert.ok(res.text.includes(SAVED), `home folder save ${i}: ${res.text.slice(0, 300)}`);
    }
  };
  let saving = true;
  let entryPages = 0;
  const entryPage = async () => {
    while (saving) {
      const res = await qv.get('qv.exe?lng=eng');
      assert.equal(res.status, 200);
      assert.doesNotMatch(res.text, /QVERR/, 'the entry page always reads a whole configuration');
      entryPages++;
    }
  };
  const readers = [entryPage(), entryPage()];
  try {
    await Promise.all([logonTypes(), homeFolder()]);
  } finally {
    saving = false;
    await Promise.all(readers);
  }
  const main = readCfg(path.join(qv.installDir, 'cfg', 'general', 'quorvel.cfg'));
  assert.deepEqual(main.properties.slice(1, 4), ['1', '1', '0'], 'the last logon types');
  assert.equal(main.properties[12], qv.winPath(homes[19]), 'the last home folder');
  assert.equal(main.properties[4], 'eng');
  assert.ok(entryPages > 0);
  assert.doesNotMatch(qv.errorLog(), /Premature end of script headers|malformed header/);
});
