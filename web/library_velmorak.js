// JavaScript side of the browser build: the frame wait behind each buffer
// swap and the full-screen toggle, both handed to the page (velmorak-page.js).
mergeInto(LibraryManager.library, {
  // Suspends the game (Asyncify) until the browser's next animation frame:
  // the frame just drawn is presented when control returns to the browser.
  velmorak_wait_frame__deps: ['$Asyncify'],
  velmorak_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (Module['onFrame']) Module['onFrame']();
      requestAnimationFrame(function() { wakeUp(); });
    });
  },

  // 1 when the page accepted the request to enter or leave full screen.
  velmorak_page_toggle_fullscreen: function() {
    return Module['toggleFullscreen'] && Module['toggleFullscreen']() ? 1 : 0;
  },

  // SDL_LockSurface for GL mode: a surface without a canvas (an image from
  // IMG_Load) has its pixels in memory already; any other is read back.
  velmorak_web_lock_surface__deps: ['SDL_LockSurface'],
  velmorak_web_lock_surface: function(surf) {
    var surfData = SDL.surfaces[surf];
    if (!surfData) return -1;
    if (!surfData.ctx) {
      surfData.locked++;
      return 0;
    }
    return _SDL_LockSurface(surf);
  },

  // SDL_UnlockSurface for GL mode: nothing is written back to a canvas.
  velmorak_web_unlock_surface: function(surf) {
    var surfData = SDL.surfaces[surf];
    if (surfData && surfData.locked > 0) surfData.locked--;
  },
});
