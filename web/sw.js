// The game's files are kept on the device on the first visit, so the game starts and plays with
// no network. Each build has its own version (the build writes it and the file list below);
// a newly served build is fetched in the background and kept beside the one in use. The next
// start of the game runs the newest version kept whole, whichever worker is in charge then and
// whenever the browser lets the new worker take over: a page asks for its own files by version
// ("app.js?v=VERSION"), so a page never mixes two versions and a level being played goes on
// under the version it started with.
const VERSION = '@VERSION@';
const FILES = @FILES@;
const CACHE = `bubble-grove-${VERSION}`;
// The newest version whose files are all kept (a small entry of its own, outside the versions).
const LATEST = 'bg-latest-version';
// The files a page asks for by version.
const BY_VERSION = ['app.js', 'app.wasm'];

const latestVersion = async () => {
  try {
    const entry = await (await caches.open(LATEST)).match('latest');
    const version = entry ? await entry.text() : '';
    return version && await caches.has(`bubble-grove-${version}`) ? version : VERSION;
  } catch (e) {
    return VERSION;
  }
};

self.addEventListener('install', event => {
  // Every file or none: a half-filled cache would start a game that cannot load offline. Each
  // file is asked for again only if it changed ('no-cache': the browser's copy is checked with
  // the server), so files the page has just downloaded are not downloaded a second time, and a
  // new version never keeps a stale copy. A file already kept under this version (the first
  // visit's page puts itself there) is not asked for again.
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    try {
      for (const f of FILES) {
        if (await cache.match(f)) continue;
        // (By the address the page uses, so the browser's copy of it is found.)
        const asked = BY_VERSION.includes(f) ? `${f}?v=${VERSION}` : f;
        const reply = await fetch(new Request(asked, { cache: 'no-cache' }));
        if (!reply.ok) throw new Error(`${f}: ${reply.status}`);
        await cache.put(f, reply);
      }
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
    await (await caches.open(LATEST)).put('latest', new Response(VERSION));
  })());
});

self.addEventListener('activate', event => {
  event.waitUntil((async () => {
    // The other versions go, but not a newer one kept since.
    const latest = await latestVersion();
    for (const name of await caches.keys()) {
      if (name.startsWith('bubble-grove-') && name !== CACHE && name !== `bubble-grove-${latest}`) await caches.delete(name);
    }
    // The first visit's page comes under this worker at once, so it works offline from then on.
    await self.clients.claim();
  })());
});

self.addEventListener('message', event => {
  if (event.data === 'take-over') self.skipWaiting();
  // A started page asks which version its next start runs (it knows the one that served it).
  if (event.data === 'version' && event.ports[0]) latestVersion().then(v => event.ports[0].postMessage(v));
});

self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    // A start gets the newest version kept whole; a page's own files come from its version.
    const asked = url.searchParams.get('v');
    const version = request.mode === 'navigate' || !asked ? await latestVersion() : asked;
    const cache = (await caches.has(`bubble-grove-${version}`)) ? await caches.open(`bubble-grove-${version}`)
                                                                 : await caches.open(CACHE);
    // The page itself whatever its query (?automation=1 and the like).
    const key = request.mode === 'navigate' ? new URL('./', self.registration.scope).href : request;
    const hit = await cache.match(key, { ignoreSearch: true });
    return hit || fetch(request);
  })());
});
