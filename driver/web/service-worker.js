// Pelk's page offline: keeps the page's files in a cache named after the
// build, whose name changes whenever one of them does, and serves them from
// there. A new build's worker waits until no page of the build before it is
// open, so that no page loads half from one build and half from another; a
// page's button switches to it sooner ("switch" below). It drops the cache of
// the build before at this place once no page of that build is open. A
// worker takes the pages that have none, among them the first page at a
// place, which waits for it to load pelk.wasm.
"use strict";
const place = self.registration.scope;
const cache_name = "@PELK_BUILD@ " + place;
const files = [@PELK_FILES@];
const kept = new Set(files.map(file => new URL(file, place).href));
// The files that name others by the build's hash, and what they must name.
const names = {"index.html": ["@PELK_PAGE@", "@PELK_JS@"], "@PELK_PAGE@": ["@PELK_WASM@"]};
// What a file may be sent as, by its extension: a host that answers a missing
// file with a page of its own sends it as HTML. Servers older than these two
// types send what they do not know as application/octet-stream, which the
// page reads as well (pelk.wasm's own bytes are checked).
const javascript = ["text/javascript", "application/javascript", "application/x-javascript", "text/ecmascript",
                    "application/ecmascript"];
const unknown = "application/octet-stream";
const content_types = {html: ["text/html"], js: javascript, wasm: ["application/wasm", unknown],
                       svg: ["image/svg+xml"], png: ["image/png"],
                       webmanifest: ["application/manifest+json", "application/json", unknown]};
const wasm_magic = [0x00, 0x61, 0x73, 0x6D];

// A file as the network has it now (what the browser's HTTP cache holds only
// once the host has said it is current, so that what the page has just loaded
// is not downloaded again), checked to be this build's, and kept as a
// response that answers its own URL: a host may answer index.html by sending
// the browser to its folder, and a browser takes no redirected response for a
// page it opens.
async function fetch_checked(file) {
  const response = await fetch(new Request(file, {cache: "no-cache"}));
  if (!response.ok)
    throw new Error(`${file}: ${response.status}`);
  const type = (response.headers.get("Content-Type") || "").split(";")[0].trim().toLowerCase();
  if (!content_types[file.split(".").pop()].includes(type))
    throw new Error(`${file}: sent as ${type || "no type"}`);
  const bytes = new Uint8Array(await response.arrayBuffer());
  if (file.endsWith(".wasm") && !wasm_magic.every((byte, i) => bytes[i] === byte))
    throw new Error(`${file}: not WebAssembly`);
  const text = names[file] ? new TextDecoder().decode(bytes) : "";
  for (const name of names[file] || [])
    if (!text.includes(name))
      throw new Error(`${file}: of another build, without ${name}`);
  const {status, statusText, headers} = response;
  return new Response(bytes, {status, statusText, headers});
}

// A build whose files are not all there, or not all its own (a host or a
// cache that sends another build's index.html with this worker, say), leaves
// no cache behind and never activates: the build before it stays.
self.addEventListener("install", event => {
  event.waitUntil(Promise.all(files.map(fetch_checked))
    .then(responses => caches.open(cache_name)
      .then(cache => Promise.all(files.map((file, i) => cache.put(file, responses[i])))))
    .catch(error => caches.delete(cache_name).then(() => Promise.reject(error))));
});

// Each page holds, shared and for as long as it is open, a lock named as its
// build's cache, or the place's own once it could not start its viewer
// (page.js). Another build's cache goes once this worker has that build's
// lock to itself, so that no page of it is open, and every page open at this
// place holds a lock: one that holds none may be of that build, its
// index.html from that build's worker, its script yet to run (or its lock
// asked for behind this worker's). A lock's client is told by its own id,
// which is not the Client's in every engine: the pages are counted.
const own_place = name => name.endsWith(" " + place);
const drop_unneeded_caches = () => caches.keys()
  .then(names => Promise.all(names.filter(name => own_place(name) && name !== cache_name)
    .map(name => navigator.locks.request(name, async () => {
      // A build installing or waiting is newer, and its cache not this one's to drop.
      if (self.registration.installing || self.registration.waiting)
        return;
      const [windows, {held}] = await Promise.all([self.clients.matchAll({type: "window", includeUncontrolled: true}),
                                                   navigator.locks.query()]);
      const open = windows.filter(client => new URL(".", client.url).href === place).length;
      const holding = new Set(held.filter(lock => lock.mode === "shared" && own_place(lock.name))
                                  .map(lock => lock.clientId));
      if (holding.size >= open)
        await caches.delete(name);
    }))));

self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));

// A page's messages: "switch", from its button, to this build waiting, which
// then takes over the pages open here (those of the build before go on with
// its files, from its cache); "opened", from every page once it holds its
// lock, for the caches that no page needs any more.
self.addEventListener("message", event => {
  if (event.data === "switch")
    event.waitUntil(self.skipWaiting());
  else if (event.data === "opened")
    event.waitUntil(drop_unneeded_caches());
});

// A file shared to Pelk (the manifest's share_target) comes in a form posted
// to "?share": kept in a cache of its own for the page that the answer sends
// the browser to, which deletes it as it takes it (page.js). Nothing goes to
// the network. Its name and the moment it came go with it.
const shared_cache = place + " shared to Pelk";
async function keep_shared(request) {
  const form = await request.formData();
  const file = form.getAll("file").find(value => value instanceof File);
  if (!file)
    return Response.redirect(place, 303);
  const headers = {"Content-Type": file.type || unknown, "X-Pelk-Name": encodeURIComponent(file.name),
                   "X-Pelk-Shared": String(Date.now())};
  await (await caches.open(shared_cache)).put(place + "?shared", new Response(file, {headers}));
  return Response.redirect(place + "?shared", 303);
}

// The page's own files only; anything else goes to the network as it would.
// The page is its folder or index.html in it.
self.addEventListener("fetch", event => {
  const url = event.request.url.split(/[?#]/)[0];
  const key = url === place ? place + "index.html" : url;
  if (event.request.method === "POST" && event.request.url.split("#")[0] === place + "?share")
    return event.respondWith(keep_shared(event.request));
  if (event.request.method !== "GET")
    return;
  // This build's files are looked up in its own cache only, which it does not
  // make again once a later build has dropped it; another build's, named
  // after it, in any, for a page of that build that this one took over.
  const own = kept.has(key);
  if (own || (key.startsWith(place) && /^(pelk|page)-[0-9a-f]+\.(js|wasm)$/.test(key.slice(place.length))))
    event.respondWith(caches.match(key, own ? {cacheName: cache_name} : {})
      .then(response => response || fetch(event.request)));
});
