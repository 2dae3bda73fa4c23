// Pelk's page offline: keeps the page's files in a cache named after the
// build, whose name changes whenever one of them does, and serves them from
// there. A new build's worker waits until no page of the build before it is
// open, so that no page loads half from one build and half from another, then
// drops that build's cache at this place. A worker takes the pages that have
// none, among them the first page at a place, which waits for it to load
// pelk.wasm.
"use strict";
const place = self.registration.scope;
const cache_name = "@PELK_BUILD@ " + place;
const files = [@PELK_FILES@];
const kept = new Set(files.map(file => new URL(file, place).href));

// A file as the network has it now (what the browser's HTTP cache holds only
// once the host has said it is current, so that what the page has just loaded
// is not downloaded again), kept as a response that answers its own URL: a
// host may answer index.html by sending the browser to its folder, and a
// browser takes no redirected response for a page it opens.
async function fetch_kept(file) {
  const response = await fetch(new Request(file, {cache: "no-cache"}));
  if (!response.ok)
    throw new Error(`${file}: ${response.status}`);
  if (!response.redirected)
    return response;
  const {status, statusText, headers} = response;
  return new Response(await response.blob(), {status, statusText, headers});
}

// A build whose files are not all there leaves no cache behind.
self.addEventListener("install", event => {
  event.waitUntil(caches.open(cache_name)
    .then(cache => Promise.all(files.map(file => fetch_kept(file).then(response => cache.put(file, response)))))
    .catch(error => caches.delete(cache_name).then(() => Promise.reject(error))));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.endsWith(" " + place) && name !== cache_name)
                                    .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files only; anything else goes to the network as it would.
// The page is its folder or index.html in it.
self.addEventListener("fetch", event => {
  const url = event.request.url.split(/[?#]/)[0];
  const key = url === place ? place + "index.html" : url;
  if (event.request.method !== "GET" || !kept.has(key))
    return;
  // Looked up in this build's cache only, which it does not make again once
  // a later build has dropped it.
  event.respondWith(caches.match(key, {cacheName: cache_name})
    .then(response => response || fetch(event.request)));
});
