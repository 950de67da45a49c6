// The game's files are kept on the device on the first visit, so the game starts and plays with
// no network. Each build has its own version (the build writes it and the file list below);
// a newly served build is fetched in the background and waits: it takes over when the game is
// next started (the page asks for that before the game begins), never while a level is played.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `bubble-grove-${VERSION}`;

self.addEventListener('install', event => {
  // Every file or none: a half-filled cache would start a game that cannot load offline. Each
  // file is asked for again only if it changed ('no-cache': the browser's copy is checked with
  // the server), so files the page has just downloaded are not downloaded a second time, and a
  // new version never keeps a stale copy.
  // A file already kept under this version (the first visit's page puts itself there) is
  // not asked for again.
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      const missing = [];
      for (const f of FILES) if (!(await cache.match(f))) missing.push(new Request(f, { cache: 'no-cache' }));
      await cache.addAll(missing);
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith('bubble-grove-') && name !== CACHE) await caches.delete(name);
    }
    // The first visit's page comes under this worker at once, so it works offline from then on.
    await self.clients.claim();
  })());
});

self.addEventListener('message', event => {
  if (event.data === 'take-over') self.skipWaiting();
  // A started page asks which version is in charge (it knows the one that served it).
  if (event.data === 'version' && event.ports[0]) event.ports[0].postMessage(VERSION);
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    // The page itself whatever its query (?automation=1 and the like).
    const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : request;
    const hit = await cache.match(key, { ignoreSearch: true });
    return hit || fetch(request);
  })());
});
