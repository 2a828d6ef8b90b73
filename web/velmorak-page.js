// The page around the game: checks for WebGL, shows the download's progress,
// keeps the keys for the game, offers full screen, and says when the game
// has ended. The game itself is velmorak.js (Emscripten's output).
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

  // What the page knows of the game, for whoever watches it (the tests).
  var state = window.velmorak = { frames: 0, firstFrameAt: null, ended: false, exitStatus: null };

  function showMessage(text, offerRestart) {
    loading.hidden = true;
    messageText.textContent = text;
    restart.hidden = !offerRestart;
    message.hidden = false;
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

  // Keys belong to the game: arrows, space and F1 never scroll the page or
  // open its help; the first click or key puts the focus on the canvas.
  var gameKeys = { ArrowUp: 1, ArrowDown: 1, ArrowLeft: 1, ArrowRight: 1, ' ': 1, F1: 1, Enter: 1 };
  window.addEventListener('keydown', function (event) {
    if (event.target === restart || event.target === fullscreenButton) {
      if (event.key === 'Enter' || event.key === ' ') return;
    }
    if (document.activeElement !== canvas) canvas.focus();
    if (gameKeys[event.key]) event.preventDefault();
  }, true);
  window.addEventListener('mousedown', function () { canvas.focus(); }, true);

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
      return true;
    }
    // The whole page, so that its bar and button stay at hand.
    var page = document.documentElement;
    if (!page.requestFullscreen) return false;
    page.requestFullscreen().catch(function (error) {
      console.error('full screen refused: ' + error.message);
    });
    return true;
  }
  fullscreenButton.addEventListener('click', function () {
    toggleFullscreen();
    canvas.focus();
  });
  restart.addEventListener('click', function () { window.location.reload(); });

  var Module = window.Module = {
    canvas: canvas,
    print: function (text) { console.log(text); },
    printErr: function (text) { console.error(text); },
    setStatus: function (text) {
      // Emscripten reports the download as "Downloading data... (done/total)".
      var m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
      if (m) {
        progress.max = Number(m[2]);
        progress.value = Number(m[1]);
        loadingLabel.textContent = 'Loading… ' + Math.round(100 * m[1] / m[2]) + ' %';
      } else if (text) {
        loadingLabel.textContent = text;
      }
    },
    preRun: [function () {
      // Text is drawn with the page's font, so the game waits for it.
      Module.addRunDependency('font');
      document.fonts.load('56px "data/WAR2.TTF"').then(function () {
        Module.removeRunDependency('font');
      }, function (error) {
        console.error('WAR2.TTF: the font did not load: ' + error);
        Module.removeRunDependency('font');
      });
    }],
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
      state.ended = true;
      state.exitStatus = status;
      if (document.fullscreenElement) document.exitFullscreen();
      if (status === 0) showMessage('The game has ended. Thank you for playing.', true);
      else showMessage('The game stopped with an error (status ' + status + ').', true);
    },
    onAbort: function (what) {
      state.ended = true;
      showMessage('The game stopped with an error: ' + what, true);
    },
  };

  var script = document.createElement('script');
  script.src = 'velmorak.js';
  script.onerror = function () { showMessage('velmorak.js could not be loaded.', true); };
  document.body.appendChild(script);
})();
