// A small static server for the web build, on 127.0.0.1 only. Usage:
//   node serve.mjs SITE_DIR [PORT]     (PORT 0 or absent: a free port)
// Prints "serving http://127.0.0.1:PORT/" once listening. Also usable as a module.
//
// It sends what a real host should (docs/web-hosting.md): a file's brotli or gzip copy made at
// build time (FILE.br, FILE.gz) to a browser that takes it, with "Vary: Accept-Encoding"; every
// file with "Cache-Control: no-cache" and an ETag, so the browser keeps its copy and only asks
// whether it changed (a 304 sends no body). The names of the game's files carry no version, so
// a longer lifetime would let a browser mix two versions; the service worker keeps the files
// for offline play.
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.json': 'application/json', '.css': 'text/css',
                '.webmanifest': 'application/manifest+json' };

// The encodings the browser takes, best first.
function encodings(req) {
  const accepted = String(req.headers['accept-encoding'] || '').split(',').map(s => s.trim().split(';')[0]);
  return [['br', '.br'], ['gzip', '.gz']].filter(([name]) => accepted.includes(name));
}

// Options: { cache: true } lets the browser keep files an hour without asking (start-up figures
// "with the files cached"); { noStore: true } forbids keeping them, with no ETag (as this server
// once did, for figures of before). For checks and figures: { bytesPerSecond, latencyMs } sends
// the replies as one slow link would (the replies share it; each waits latencyMs first);
// { fault(path) } may answer 'missing' (a 404) or 'cut' (the connection dropped halfway through
// the body); { onSent(path, bytes, status) } counts what went out.
export function serve(dir, port = 0, options = {}) {
  const { cache = false, noStore = false, bytesPerSecond = 0, latencyMs = 0, fault = null, onSent = null } = options;
  const root = normalize(dir);
  let linkFreeAt = 0;  // when the shared link has sent what it was given
  const pace = (res, body) => new Promise(resolve => {
    if (!bytesPerSecond) { res.end(body); resolve(); return; }
    const chunk = Math.max(1024, Math.floor(bytesPerSecond / 20));
    let at = 0;
    const next = () => {
      if (res.destroyed) { resolve(); return; }
      const part = body.subarray(at, at + chunk);
      at += part.length;
      if (at >= body.length) { res.end(part); resolve(); return; }
      res.write(part);
      const now = Date.now();
      linkFreeAt = Math.max(linkFreeAt, now) + (part.length / bytesPerSecond) * 1000;
      setTimeout(next, linkFreeAt - now);
    };
    next();
  });
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) { res.writeHead(403).end(); return; }
    if (latencyMs) await new Promise(r => setTimeout(r, latencyMs));
    const wrong = fault ? fault(path) : null;
    if (wrong === 'missing') { res.writeHead(404).end('not found'); onSent?.(path, 0, 404); return; }
    try {
      const info = await stat(file);
      if (!info.isFile()) throw new Error('not a file');
      // A compressed copy only while it is as new as the file (a site changed by hand and not
      // stamped again sends the file itself).
      let body = null, encoding = null;
      for (const [name, suffix] of encodings(req)) {
        const copy = await stat(file + suffix).catch(() => null);
        if (copy && copy.mtimeMs >= info.mtimeMs) { body = await readFile(file + suffix); encoding = name; break; }
      }
      if (!body) body = await readFile(file);
      const etag = `"${createHash('sha1').update(body).digest('base64url').slice(0, 20)}${encoding ? '-' + encoding : ''}"`;
      const headers = { 'content-type': types[extname(file)] || 'application/octet-stream',
                        'cache-control': noStore ? 'no-store' : cache ? 'max-age=3600' : 'no-cache', etag,
                        'vary': 'Accept-Encoding', 'x-content-type-options': 'nosniff' };
      if (noStore) delete headers.etag;
      if (encoding) headers['content-encoding'] = encoding;
      if (!noStore && req.headers['if-none-match'] === etag) {
        res.writeHead(304, headers).end();
        onSent?.(path, 0, 304);
        return;
      }
      headers['content-length'] = body.length;
      res.writeHead(200, headers);
      if (wrong === 'cut') {
        res.write(body.subarray(0, body.length >> 1));
        onSent?.(path, body.length >> 1, 200);
        setTimeout(() => res.destroy(), 200);
        return;
      }
      if (req.method === 'HEAD') { res.end(); return; }
      await pace(res, body);
      onSent?.(path, body.length, 200);
    } catch {
      res.writeHead(404).end('not found');
      onSent?.(path, 0, 404);
    }
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const server = await serve(process.argv[2] || '.', Number(process.argv[3] || 0));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
