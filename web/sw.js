// Quorl's service worker: keeps every file of the game in a cache named after the build
// (@QUORL_CACHE@: the game's version and a digest of the files), so the game starts and
// plays with the network gone. A new build is a new cache name, hence a new worker: it
// fetches the new files, takes over, and drops the old cache.
const CACHE = '@QUORL_CACHE@';
const FILES = [@QUORL_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith('quorl-') && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

// The game's own files from the cache (the page's address may carry a command line:
// quorl.html?--verbose); anything else, or a file the cache lacks, from the network.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((hit) => hit || fetch(request)));
});
