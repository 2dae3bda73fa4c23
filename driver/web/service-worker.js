// Pelk's page offline: keeps the page's files in a cache named after the
// build, whose name changes whenever one of them does, and serves them from
// there. A new build's worker takes over at once and drops the cache of the
// build before it at this place.
"use strict";
const place = self.registration.scope;
const cache_name = "@PELK_BUILD@ " + place;
const files = [@PELK_FILES@];
const kept = new Set(files.map(file => new URL(file, place).href));

self.addEventListener("install", event => {
  // Past the browser's HTTP cache, so that the files are this build's.
  event.waitUntil(caches.open(cache_name)
    .then(cache => cache.addAll(files.map(file => new Request(file, {cache: "reload"}))))
    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names.filter(name => name.endsWith(" " + place) && name !== cache_name)
                                    .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page's own files only; anything else goes to the network as it would.
self.addEventListener("fetch", event => {
  const url = event.request.url.split(/[?#]/)[0];
  const key = url === place ? place + "index.html" : url;
  if (event.request.method !== "GET" || !kept.has(key))
    return;
  event.respondWith(caches.open(cache_name)
    .then(cache => cache.match(key))
    .then(response => response || fetch(event.request)));
});
