// Keeps the documentation's links whole: every relative link of README.md,
// docs/*.md and the README.md of each top-level folder must name a file or
// folder of the tree, and a link with "#anchor" into a Markdown file must
// name one of its headings (as GitHub makes anchors of them). Links to
// other sites (http:, https:, mailto:) are not followed; links inside code
// (fenced blocks and `spans`) are not links.
//
// Usage: node check-doc-links.mjs <source root>
//        node check-doc-links.mjs --expect <listing> <source root>
//
// Prints one line per broken link ("<file>:<line>: <target>: <why>") and
// exits 1 when there is any, 0 when there is none. With --expect, the check
// of the check itself: exit status 0 only when the report lists exactly the
// lines of the listing.
import fs from 'node:fs';
import path from 'node:path';

function documents(root) {
  const found = [];
  const add = (rel) => {
    if (fs.existsSync(path.join(root, rel))) found.push(rel);
  };
  add('README.md');
  const docs = path.join(root, 'docs');
  if (fs.existsSync(docs)) {
    for (const name of fs.readdirSync(docs).sort()) if (name.endsWith('.md')) found.push(`docs/${name}`);
  }
  for (const entry of fs.readdirSync(root, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1))) {
    if (!entry.isDirectory() || entry.name.startsWith('.') || entry.name === 'docs' || entry.name === 'node_modules') continue;
    if (/^build/.test(entry.name)) continue;
    add(`${entry.name}/README.md`);
  }
  return found;
}

// The lines of a Markdown text outside fenced code, with inline code blanked
// (or kept, for headings, whose anchors keep the code's words).
function proseLines(text, keepInlineCode = false) {
  const lines = text.split('\n');
  let fence = null;
  return lines.map((line) => {
    const opening = /^\s*(```+|~~~+)/.exec(line);
    if (fence) {
      if (opening && opening[1][0] === fence[0] && opening[1].length >= fence.length) fence = null;
      return '';
    }
    if (opening) {
      fence = opening[1];
      return '';
    }
    return keepInlineCode ? line : line.replace(/(`+)[\s\S]*?\1/g, (m) => ' '.repeat(m.length));
  });
}

// GitHub's anchor of a heading: lower case, punctuation dropped, blanks as
// hyphens; a repeated heading gets -1, -2, ...
function anchors(text) {
  const seen = new Map();
  const out = new Set();
  for (const line of proseLines(text, true)) {
    const m = /^\s{0,3}#{1,6}\s+(.*?)(?:\s+#+)?\s*$/.exec(line);
    if (!m) continue;
    const plain = m[1].replace(/\[([^\]]*)\]\([^)]*\)/g, '$1');
    const base = plain.toLowerCase().replace(/[^\p{L}\p{M}\p{N}\p{Pc}\s-]/gu, '').replace(/\s/g, '-');
    const n = seen.get(base) ?? 0;
    seen.set(base, n + 1);
    out.add(n ? `${base}-${n}` : base);
  }
  return out;
}

// The link targets of a text: [text](target "title"), ![alt](target) and
// reference definitions "[name]: target".
function links(text) {
  const found = [];
  proseLines(text).forEach((line, i) => {
    for (const m of line.matchAll(/\]\(\s*(<[^>]*>|[^)\s]+)(?:\s+"[^"]*")?\s*\)/g)) {
      found.push({ line: i + 1, target: m[1].replace(/^<|>$/g, '') });
    }
    const def = /^\s{0,3}\[[^\]]+\]:\s*(\S+)/.exec(line);
    if (def) found.push({ line: i + 1, target: def[1] });
  });
  return found;
}

function check(root) {
  const problems = [];
  const anchorCache = new Map();
  const anchorsOf = (file) => {
    if (!anchorCache.has(file)) anchorCache.set(file, anchors(fs.readFileSync(file, 'utf8')));
    return anchorCache.get(file);
  };
  for (const doc of documents(root)) {
    const file = path.join(root, doc);
    for (const { line, target } of links(fs.readFileSync(file, 'utf8'))) {
      if (/^[a-z][a-z0-9+.-]*:/i.test(target)) continue;
      const report = (why) => problems.push(`${doc}:${line}: ${target}: ${why}`);
      const hash = target.indexOf('#');
      let filePart, anchor;
      try {
        filePart = decodeURIComponent(hash < 0 ? target : target.slice(0, hash));
        anchor = hash < 0 ? null : decodeURIComponent(target.slice(hash + 1));
      } catch {
        report('not a well-formed link');
        continue;
      }
      const where = filePart === '' ? file : path.resolve(path.dirname(file), filePart);
      if (filePart.startsWith('/')) {
        report('not a relative link');
        continue;
      }
      if (where !== path.resolve(root) && !where.startsWith(path.resolve(root) + path.sep)) {
        report('leads out of the tree');
        continue;
      }
      if (!fs.existsSync(where)) {
        report('no such file');
        continue;
      }
      if (anchor !== null && where.endsWith('.md') && fs.statSync(where).isFile() && !anchorsOf(where).has(anchor)) {
        report('no such heading');
      }
    }
  }
  return problems;
}

const args = process.argv.slice(2);
let expected = null;
if (args[0] === '--expect') {
  expected = fs.readFileSync(args[1], 'utf8').split('\n').filter((l) => l.trim());
  args.splice(0, 2);
}
if (args.length !== 1) {
  console.error('usage: node check-doc-links.mjs [--expect <listing>] <source root>');
  process.exit(2);
}
const problems = check(path.resolve(args[0]));
if (expected) {
  const missing = expected.filter((l) => !problems.includes(l));
  const extra = problems.filter((l) => !expected.includes(l));
  for (const l of missing) console.error(`not reported: ${l}`);
  for (const l of extra) console.error(`reported, not expected: ${l}`);
  process.exit(missing.length || extra.length ? 1 : 0);
}
for (const p of problems) console.error(p);
process.exit(problems.length ? 1 : 0);
