// Keeps the site, a version at a time, in a cache named after its version,
// so that after one visit the game loads and plays with the network off. The
// code of a version (its modules, its WebAssembly and their glue, its style
// and font) lives in a folder of the version, so that a page only ever gets
// the code of its own build. A version is installed whole, from what the
// page has already fetched where the browser's cache holds it; it takes over
// once installed and serves the next load, while the pages of the version
// before keep the code they loaded.
const version = "@VERSION@";
const files = [@FILES@];
const cacheName = `grulk-${version}`;

// A version's folder never changes, so what the browser's cache holds of it is
// taken as it is; the page itself is taken from there only when of this version.
async function fetchOnce(file) {
  if (file === "./") {
    const cached = await fetch(file, { cache: "force-cache" });
    if (cached.ok && (await cached.clone().text()).includes(`Grulk ${version}`)) return cached;
    return fetch(file, { cache: "no-cache" });
  }
  return fetch(file, { cache: file.startsWith("v/") ? "force-cache" : "no-cache" });
}

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(cacheName).then((cache) => Promise.all(files.map(async (file) => {
    const response = await fetchOnce(file);
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    await cache.put(file, response);
  }))).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith("grulk-") && name !== cacheName)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then((cache) => cache.match(request, { ignoreSearch: true }))
    .then((kept) => kept ?? fetch(request)));
});
