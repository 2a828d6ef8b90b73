// JavaScript side of the browser build, the page's part: the game's clock,
// which stops while the page is hidden, whether the menu is shown, and what
// keeps the console of a healthy game quiet (Emscripten's stubs that say they do nothing, canvases
// read back without saying so beforehand).
mergeInto(LibraryManager.library, {
  // The game's millisecond tick. A hidden page draws no frames, and the game
  // waits in its buffer swap until the page shows again; the time it was
  // hidden is left out, so no timer, counter or frame interval counts it and
  // the match goes on where it stopped. Module.gameTicks() reads the same
  // tick for the page.
  $velmorakClock__deps: ['$SDL'],
  $velmorakClock__postset:
    'document.addEventListener("visibilitychange", function() { velmorakClock.visibility(document.hidden); });' +
    'Module["gameTicks"] = function() { return velmorakClock.ticks(); };',
  $velmorakClock: {
    hiddenSince: null,
    hiddenTotal: 0,
    visibility: function(hidden) {
      var now = Date.now();
      if (hidden && velmorakClock.hiddenSince === null) {
        velmorakClock.hiddenSince = now;
      } else if (!hidden && velmorakClock.hiddenSince !== null) {
        velmorakClock.hiddenTotal += now - velmorakClock.hiddenSince;
        velmorakClock.hiddenSince = null;
      }
    },
    ticks: function() {
      var now = velmorakClock.hiddenSince !== null ? velmorakClock.hiddenSince : Date.now();
      return (now - (SDL.startTime || now) - velmorakClock.hiddenTotal) | 0;
    },
  },
  SDL_GetTicks__deps: ['$velmorakClock', '$velmorakReadableCanvases'],
  SDL_GetTicks: function() {
    return velmorakClock.ticks();
  },

  // The menu shown or gone, for the page (Module.onMenu), which takes taps
  // on its labels only while it is shown.
  velmorak_page_menu_shown: function(shown) {
    if (Module['onMenu']) Module['onMenu'](!!shown);
  },

  // The game ends its SDL and SDL_ttf as it should; Emscripten's own ends
  // only print that they do nothing. Here they do their part (audio, which
  // the game does not open) without a word.
  SDL_Quit__deps: ['SDL_AudioQuit'],
  SDL_Quit: function() {
    _SDL_AudioQuit();
  },
  TTF_Quit: function() {},

  // Smooth shading is what WebGL's interpolation does, and all the game asks
  // for; the emulation's own glShadeModel only says it is missing.
  glShadeModel: function(mode) {},

  // The game reads its text surfaces back (SDL_LockSurface, and every blit
  // into a memory surface): their canvases are made for being read, kept in
  // memory rather than on the GPU, which the browser needs to know before
  // the first read.
  $velmorakReadableCanvases__deps: ['$Browser'],
  $velmorakReadableCanvases__postset: 'velmorakReadableCanvases();',
  $velmorakReadableCanvases: function() {
    var createContext = Browser.createContext;
    Browser.createContext = function(canvas, useWebGL) {
      if (!useWebGL) canvas.getContext('2d', {willReadFrequently: true});
      return createContext.apply(this, arguments);
    };
  },
});
