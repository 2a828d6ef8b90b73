// The offline service worker: keeps the game's files so that a second visit
// plays without a network. The files named by their content (velmorak.
// 3f9a1c.wasm) never change, so they come from the cache first; the page and
// velmorak-files.json, which name them, come from the network whenever it
// answers, so a new build reaches the player, and from the cache when not.
'use strict';

var CACHE = 'velmorak';
var FILES = 'velmorak-files.json';
var SHELL = ['./', 'index.html', 'velmorak-page.js', 'velmorak-page.css', 'velmorak.webmanifest',
             'velmorak-32.png', 'velmorak-48.png', 'velmorak-128.png', 'velmorak-256.png', FILES];
var HASHED = /\.[0-9a-f]{6}\.[a-z]+$/;

function url(name) {
  return new URL(name, self.registration.scope).href;
}

// Everything one build needs: the page's shell and the files its manifest names.
function build(files) {
  return SHELL.concat([files.script, files.wasm, files.data, files.font]).map(url);
}

// Keeps the files of the build `response` (velmorak-files.json) names,
// fetching those missing when `fetchMissing`, and drops any other.
function cacheBuild(cache, response, fetchMissing) {
  return response.clone().json().then(function (files) {
    var wanted = build(files);
    return Promise.all(wanted.map(function (u) {
      if (!fetchMissing) return null;
      return cache.match(u).then(function (hit) {
        if (hit && HASHED.test(u)) return null;
        return fetch(u).then(function (r) {
          if (!r.ok) throw new Error(u + ': the server answered ' + r.status);
          return cache.put(u, r);
        });
      });
    })).then(function () {
      // What an older build named and this one does not is dropped.
      return cache.keys().then(function (keys) {
        return Promise.all(keys.filter(function (request) {
          return wanted.indexOf(request.url) < 0;
        }).map(function (request) { return cache.delete(request); }));
      });
    });
  });
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(CACHE).then(function (cache) {
    return fetch(url(FILES), {cache: 'no-cache'}).then(function (response) {
      if (!response.ok) throw new Error(FILES + ': the server answered ' + response.status);
      return cache.put(url(FILES), response.clone()).then(function () {
        return cacheBuild(cache, response, true);
      });
    });
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', function (event) {
  var request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  if (HASHED.test(new URL(request.url).pathname)) {
    event.respondWith(caches.open(CACHE).then(function (cache) {
      return cache.match(request).then(function (hit) {
        return hit || fetch(request).then(function (response) {
          if (response.ok) cache.put(request, response.clone());
          return response;
        });
      });
    }));
    return;
  }
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return fetch(request).then(function (response) {
      if (!response.ok) return response;
      var kept = cache.put(request, response.clone());
      if (new URL(request.url).pathname.endsWith('/' + FILES)) {
        // Perhaps a new build: the page fetches its files through here, which
        // keeps them; those of older builds go.
        event.waitUntil(kept.then(function () { return cacheBuild(cache, response, false); }));
      }
      return response;
    }, function (error) {
      return cache.match(request, {ignoreSearch: true}).then(function (hit) {
        if (hit) return hit;
        throw error;
      });
    });
  }));
});
