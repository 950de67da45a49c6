// A small static server for the web build, on 127.0.0.1 only. Usage:
//   node serve.mjs SITE_DIR [PORT]     (PORT 0 or absent: a free port)
// Prints "serving http://127.0.0.1:PORT/" once listening. Also usable as a module.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.png': 'image/png', '.json': 'application/json', '.css': 'text/css',
                '.webmanifest': 'application/manifest+json' };

// With { cache: true } the browser may keep the files (start-up figures "with the files
// cached"); by default every load fetches them again.
export function serve(dir, port = 0, { cache = false } = {}) {
  const root = normalize(dir);
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = normalize(join(root, path === '/' ? 'index.html' : path));
    if (file !== root && !file.startsWith(root + sep)) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': types[extname(file)] || 'application/octet-stream',
                           'cache-control': cache ? 'max-age=3600' : 'no-store' });
      res.end(body);
    } catch {
      res.writeHead(404).end('not found');
    }
  });
  return new Promise(resolve => server.listen(port, '127.0.0.1', () => resolve(server)));
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const server = await serve(process.argv[2] || '.', Number(process.argv[3] || 0));
  console.log(`serving http://127.0.0.1:${server.address().port}/`);
}
