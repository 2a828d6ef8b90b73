// The page around the game: checks that it is served and that WebGL is
// there, downloads the game with one progress bar for every byte, keeps the
// keys for the game, gives touch screens arrows, a confirm button and a way
// out of a match, offers full screen, says when the game has ended and keeps
// the game for offline play. The game itself is Emscripten's output, named
// in velmorak-files.json.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var loading = document.getElementById('loading');
  var loadingLabel = document.getElementById('loading-label');
  var progress = document.getElementById('progress');
  var message = document.getElementById('message');
  var messageText = document.getElementById('message-text');
  var restart = document.getElementById('restart');
  var fullscreenButton = document.getElementById('fullscreen');
  var pad = document.getElementById('pad');
  var confirmButton = document.getElementById('confirm');
  var leaveButton = document.getElementById('leave');
  var help = document.getElementById('help');

  // What the page knows of the game, for whoever watches it (the tests);
  // menu: whether the game shows its menu, as the game says.
  var state = window.velmorak = {
    frames: 0, firstFrameAt: null, menu: false, ended: false, exitStatus: null, loaded: 0, total: 0, offline: null,
  };

  function showMessage(text, offerRestart) {
    loading.hidden = true;
    messageText.textContent = text;
    restart.hidden = !offerRestart;
    message.hidden = false;
    if (offerRestart) state.ended = true;
  }

  if (location.protocol === 'file:') {
    showMessage('This game must be served by a web server: run scripts/web.sh, or upload the folder to any static host.', false);
    fullscreenButton.disabled = true;
    return;
  }

  function hasWebGL() {
    try {
      var probe = document.createElement('canvas');
      return !!(window.WebGLRenderingContext && (probe.getContext('webgl') || probe.getContext('experimental-webgl')));
    } catch (e) {
      return false;
    }
  }

  if (!hasWebGL()) {
    showMessage('Velmorak needs WebGL, which this browser does not offer or has switched off.', false);
    fullscreenButton.disabled = true;
    return;
  }

  // ------------------------------------------------------------ keys

  // The DOM key codes Emscripten's SDL reads.
  var KEY_CODES = { ArrowUp: 38, ArrowDown: 40, ArrowLeft: 37, ArrowRight: 39, Enter: 13, Escape: 27 };

  // A key as the keyboard sends it, to the game's listeners.
  function sendKey(key, down) {
    var event = new KeyboardEvent(down ? 'keydown' : 'keyup', { key: key, code: key, bubbles: true, cancelable: true });
    Object.defineProperty(event, 'keyCode', { get: function () { return KEY_CODES[key]; } });
    Object.defineProperty(event, 'which', { get: function () { return KEY_CODES[key]; } });
    canvas.dispatchEvent(event);
  }

  function pressKey(key) {
    sendKey(key, true);
    sendKey(key, false);
  }

  function playAgain() {
    window.location.reload();
  }

  // Keys belong to the game: arrows, space and F1 never scroll the page or
  // open its help; the first click or key puts the focus on the canvas.
  // Once the game has ended, Return plays again.
  var gameKeys = { ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, ' ': 1, F1: 1, Enter: 1 };
  window.addEventListener('keydown', function (event) {
    if (state.ended && !restart.hidden && event.key === 'Enter') {
      event.preventDefault();
      playAgain();
      return;
    }
    if (event.target === restart || event.target === fullscreenButton) {
      if (event.key === 'Enter' || event.key === ' ') return;
    }
    if (document.activeElement !== canvas) canvas.focus();
    if (gameKeys[event.key]) event.preventDefault();
  }, true);
  window.addEventListener('mousedown', function () { canvas.focus(); }, true);

  // ------------------------------------------------------------ full screen

  // Escape is the game's (it leaves a match) also in full screen: where the
  // browser lets the page keep it (the Keyboard Lock API), it reaches the game
  // and a long press leaves full screen; where not, the browser leaves full
  // screen on Escape and the page passes the Escape on to the game.
  var leavingOnPurpose = false;
  var escapeLocked = false;

  function lockEscape() {
    escapeLocked = false;
    if (!navigator.keyboard || !navigator.keyboard.lock) return;
    navigator.keyboard.lock(['Escape']).then(function () {
      escapeLocked = !!document.fullscreenElement;
    }, function () {
      escapeLocked = false;
    });
  }

  document.addEventListener('fullscreenchange', function () {
    if (document.fullscreenElement) return;
    if (!leavingOnPurpose && !escapeLocked && !state.ended) pressKey('Escape');
    leavingOnPurpose = false;
    escapeLocked = false;
    if (navigator.keyboard && navigator.keyboard.unlock) navigator.keyboard.unlock();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      leavingOnPurpose = true;
      document.exitFullscreen();
      return true;
    }
    // The whole page, so that its bar and button stay at hand.
    var page = document.documentElement;
    if (!page.requestFullscreen) return false;
    page.requestFullscreen({ navigationUI: 'hide' }).then(lockEscape, function (error) {
      console.info('full screen refused: ' + error.message);
    });
    return true;
  }
  fullscreenButton.addEventListener('click', function () {
    toggleFullscreen();
    canvas.focus();
  });
  restart.addEventListener('click', playAgain);

  // ------------------------------------------------------------ touch

  // The menu's labels in the game's 1024 x 768 drawing space (top down):
  // "Play" above the middle line, "Quit" on it, both centred on two thirds
  // of the width.
  var MENU = [
    { keys: ['ArrowUp', 'Enter'], x0: 540, x1: 830, y0: 220, y1: 346 },
    { keys: ['ArrowDown', 'Enter'], x0: 540, x1: 830, y0: 346, y1: 440 },
  ];

  // A tap (or click) on "Play" or "Quit" selects it and confirms it, while
  // the menu is shown: elsewhere the same place is the match, whose keys a
  // stray tap must not press (queued in the countdown or the final
  // sequence, they would choose in the next menu).
  canvas.addEventListener('pointerup', function (event) {
    if (state.ended || !state.menu) return;
    var r = canvas.getBoundingClientRect();
    var x = (event.clientX - r.left) * canvas.width / r.width;
    var y = (event.clientY - r.top) * canvas.height / r.height;
    MENU.forEach(function (label) {
      if (x >= label.x0 && x < label.x1 && y >= label.y0 && y < label.y1) label.keys.forEach(pressKey);
    });
  });
  message.addEventListener('pointerup', function (event) {
    if (state.ended && !restart.hidden && event.target !== restart) playAgain();
  });

  var touch = navigator.maxTouchPoints > 0 || (window.matchMedia && matchMedia('(pointer: coarse)').matches);
  if (touch) {
    document.documentElement.classList.add('touch');
    pad.hidden = false;
    confirmButton.hidden = false;
    leaveButton.hidden = false;
    help.textContent = 'Arrows run, ✓ chooses, ✕ leaves a match; tap Play or Quit.';
  }

  // The arrows: each finger on the pad holds the one or two arrows toward
  // which it lies from the pad's middle (a stick of eight ways); lifting it
  // releases them. What all fingers hold is what the game sees held.
  var fingers = {};  // pointerId -> { ArrowUp: true, ... }
  var held = {};

  function arrowsAt(event) {
    var r = pad.getBoundingClientRect();
    var dx = (event.clientX - (r.left + r.width / 2)) / (r.width / 2);
    var dy = (event.clientY - (r.top + r.height / 2)) / (r.height / 2);
    var keys = {};
    var dead = 0.25;
    if (Math.abs(dx) < dead && Math.abs(dy) < dead) return keys;
    // Diagonal when the finger is within 22.5 degrees of one.
    var slope = Math.tan(Math.PI / 8);
    if (Math.abs(dy) > slope * Math.abs(dx)) keys[dy < 0 ? 'ArrowUp' : 'ArrowDown'] = true;
    if (Math.abs(dx) > slope * Math.abs(dy)) keys[dx < 0 ? 'ArrowLeft' : 'ArrowRight'] = true;
    return keys;
  }

  function updateHeld() {
    var now = {};
    Object.keys(fingers).forEach(function (id) {
      Object.keys(fingers[id]).forEach(function (key) { now[key] = true; });
    });
    Object.keys(held).forEach(function (key) { if (!now[key]) sendKey(key, false); });
    Object.keys(now).forEach(function (key) { if (!held[key]) sendKey(key, true); });
    held = now;
    ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'].forEach(function (key) {
      pad.querySelector('.' + key.slice(5).toLowerCase()).classList.toggle('held', !!held[key]);
    });
  }

  pad.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (pad.setPointerCapture) pad.setPointerCapture(event.pointerId);
    fingers[event.pointerId] = arrowsAt(event);
    updateHeld();
  });
  pad.addEventListener('pointermove', function (event) {
    if (!fingers[event.pointerId]) return;
    fingers[event.pointerId] = arrowsAt(event);
    updateHeld();
  });
  function lift(event) {
    if (!fingers[event.pointerId]) return;
    delete fingers[event.pointerId];
    updateHeld();
  }
  ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (kind) {
    pad.addEventListener(kind, lift);
  });

  // The confirm button is Return, held as long as the finger is.
  var confirming = {};
  confirmButton.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (state.ended && !restart.hidden) {
      playAgain();
      return;
    }
    if (confirmButton.setPointerCapture) confirmButton.setPointerCapture(event.pointerId);
    if (!Object.keys(confirming).length) sendKey('Enter', true);
    confirming[event.pointerId] = true;
  });
  function release(event) {
    if (!confirming[event.pointerId]) return;
    delete confirming[event.pointerId];
    if (!Object.keys(confirming).length) sendKey('Enter', false);
  }
  ['pointerup', 'pointercancel', 'lostpointercapture'].forEach(function (kind) {
    confirmButton.addEventListener(kind, release);
  });

  // The way out of a match is Escape, as on the keyboard.
  leaveButton.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (!state.ended) pressKey('Escape');
  });

  // ------------------------------------------------------------ download

  // Emscripten's own notices, written to its error stream on every start
  // though nothing is wrong: they are the page's debug output, not errors.
  var NOTICES = {
    'WARNING: using emscripten GL emulation. This is a collection of limited workarounds, do not expect it to work.': 1,
    'WARNING: using emscripten GL emulation unsafe opts. If weirdness happens, try -s GL_UNSAFE_OPTS=0': 1,
    'WARNING: using emscripten GL immediate mode emulation. This is very limited in what it supports': 1,
    'WARNING: copying canvas data to memory for compatibility': 1,
  };

  // Indeterminate (moving) until the first bytes arrive, then filling.
  function showProgress() {
    progress.max = state.total || 1;
    if (!state.loaded) {
      progress.removeAttribute('value');
      return;
    }
    progress.value = Math.min(state.loaded, progress.max);
    loadingLabel.textContent = 'Loading… ' + Math.floor(100 * progress.value / progress.max) + ' %';
  }

  // A file as bytes, counted into the bar as they arrive.
  function download(name, size) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ' could not be loaded: the server answered ' + response.status + '.');
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (buffer) {
          state.loaded += buffer.byteLength;
          showProgress();
          return buffer;
        });
      }
      var reader = response.body.getReader();
      var bytes = new Uint8Array(size);
      var length = 0;
      function next() {
        return reader.read().then(function (chunk) {
          if (chunk.done) return bytes.buffer.slice(0, length);
          if (length + chunk.value.length > bytes.length) {
            var bigger = new Uint8Array(Math.max(2 * bytes.length, length + chunk.value.length));
            bigger.set(bytes.subarray(0, length));
            bytes = bigger;
          }
          bytes.set(chunk.value, length);
          length += chunk.value.length;
          state.loaded += chunk.value.length;
          showProgress();
          return next();
        });
      }
      return next();
    }, function () {
      throw new Error(name + ' could not be loaded: the server did not answer.');
    });
  }

  function startGame(files, script, wasm, data, font) {
    var Module = window.Module = {
      canvas: canvas,
      wasmBinary: wasm,
      locateFile: function (path) {
        if (path === 'velmorak.data') return files.data;
        if (path === 'velmorak.wasm') return files.wasm;
        return path;
      },
      getPreloadedPackage: function () { return data; },
      print: function (text) { console.log(text); },
      printErr: function (text) {
        if (NOTICES[text]) console.debug(text);
        else console.error(text);
      },
      setStatus: function () {},
      onMenu: function (shown) { state.menu = shown; },
      onFrame: function () {
        if (state.frames === 0) {
          state.firstFrameAt = performance.now();
          loading.hidden = true;
          canvas.focus();
        }
        state.frames += 1;
      },
      toggleFullscreen: toggleFullscreen,
      onExit: function (status) {
        state.exitStatus = status;
        if (document.fullscreenElement) {
          leavingOnPurpose = true;
          document.exitFullscreen();
        }
        if (status === 0) showMessage('The game has ended. Thank you for playing.', true);
        else showMessage('The game stopped with an error (status ' + status + ').', true);
        restart.focus();
      },
      onAbort: function (what) {
        showMessage('The game stopped with an error: ' + what, true);
      },
    };
    // Text is drawn with the page's font (Emscripten's SDL_ttf names the
    // CSS family by the font's path), so the game starts once it is in.
    var face = new FontFace('data/WAR2.TTF', font);
    return face.load().then(function () {
      document.fonts.add(face);
      var element = document.createElement('script');
      element.src = URL.createObjectURL(new Blob([script], { type: 'text/javascript' }));
      element.onerror = function () { showMessage(files.script + ' could not be started.', true); };
      document.body.appendChild(element);
    }, function (error) {
      throw new Error(files.font + ': the font did not load (' + error.message + ').');
    });
  }

  // The offline copy, once this visit has everything: a second visit plays
  // without a network.
  function keepOffline() {
    if (!navigator.serviceWorker) return;
    navigator.serviceWorker.register('offline.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function () {
      state.offline = 'ready';
    }, function (error) {
      state.offline = 'unavailable';
      console.info('offline copy unavailable: ' + error.message);
    });
  }

  fetch('velmorak-files.json', { cache: 'no-cache' }).then(function (response) {
    if (!response.ok) throw new Error('velmorak-files.json could not be loaded: the server answered ' + response.status + '.');
    return response.json();
  }, function () {
    throw new Error('velmorak-files.json could not be loaded: the server did not answer.');
  }).then(function (files) {
    var names = [files.script, files.wasm, files.data, files.font];
    state.total = names.reduce(function (sum, name) { return sum + (files.sizes[name] || 0); }, 0);
    showProgress();
    return Promise.all(names.map(function (name) { return download(name, files.sizes[name] || 0); }))
      .then(function (parts) {
        state.loaded = state.total;
        showProgress();
        loadingLabel.textContent = 'Starting…';
        keepOffline();
        return startGame(files, parts[0], parts[1], parts[2], parts[3]);
      });
  }).catch(function (error) {
    showMessage(error.message, true);
  });
})();
