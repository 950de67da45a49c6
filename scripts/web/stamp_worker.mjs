// Writes SITE_DIR/sw.js from the worker's source: its list of the site's files to keep on the
// device (all but the manifest's icons) and a version made of their digest (so a build that
// changes any file is a new one). The same version goes into the page's "bg-version" meta, so a
// started page can tell whether the worker now in charge is the one that served it. Stamping a
// site again (a changed copy) gives the version its files have now. The page is also told the
// wasm's size (its loading bar counts the bytes as they arrive, which a compressed reply's length
// does not give). Last, every file gets its compressed copies beside it, FILE.br (brotli) and
// FILE.gz (gzip), which a server sends to a browser that takes them (scripts/web/serve.mjs).
//   node stamp_worker.mjs SW_SOURCE SITE_DIR
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join, relative, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [source, site] = process.argv.slice(2);
const walk = dir => readdirSync(dir, { withFileTypes: true }).flatMap(e =>
  e.isDirectory() ? walk(join(dir, e.name)) : [join(dir, e.name)]);
const pagePath = join(site, 'index.html');
const versionMeta = /<meta name="bg-version" content="[^"]*">/;
const withVersion = (html, version) => html.replace(versionMeta, `<meta name="bg-version" content="${version}">`);
const sizeMeta = /<meta name="bg-wasm-size" content="[^"]*">/;
const wasmSize = statSync(join(site, 'app.wasm'), { throwIfNoEntry: false })?.size ?? 0;
// The digest is taken with the page's version left blank, so it does not depend on itself.
const unstamped = withVersion(readFileSync(pagePath, 'utf8'), '')
  .replace(sizeMeta, `<meta name="bg-wasm-size" content="${wasmSize || ''}">`);
if (!versionMeta.test(unstamped)) throw new Error(`${pagePath} has no bg-version meta to stamp`);
const compressed = f => f.endsWith('.br') || f.endsWith('.gz');
const all = walk(site).map(f => relative(site, f).split(sep).join('/')).filter(f => f !== 'sw.js' && !compressed(f)).sort();
const digest = createHash('sha256');
for (const f of all) digest.update(f).update('\0').update(f === 'index.html' ? unstamped : readFileSync(join(site, f)));
const version = digest.digest('hex').slice(0, 16);
// Of the icons, only those the page shows itself: the home screen's come from the manifest
// when the game is installed, not on every first visit.
const files = all.filter(f => !f.startsWith('icons/') || unstamped.includes(`"${f}"`));
// The page is kept under its folder's address ("./"), which is how it is opened.
const list = files.map(f => (f === 'index.html' ? './' : f));
const text = readFileSync(source, 'utf8')
  .replace("'@VERSION@'", JSON.stringify(version))
  .replace('@FILES@', JSON.stringify(list));
writeFileSync(join(site, 'sw.js'), text);
writeFileSync(pagePath, withVersion(unstamped, version));

for (const f of [...all, 'sw.js']) {
  if (f.endsWith('.png')) continue;  // already compressed
  const path = join(site, f);
  const bytes = readFileSync(path);
  writeFileSync(`${path}.br`, brotliCompressSync(bytes, { params: {
    [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_LGWIN]: 24, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }));
  writeFileSync(`${path}.gz`, gzipSync(bytes, { level: 9 }));
}
