// JavaScript side of the browser build (web/Platform.cpp, web/WebGl.cpp): the
// frame wait behind each buffer swap and the full-screen toggle, both handed
// to the page (velmorak-page.js), surface locks, the current normal and
// texture coordinates.
mergeInto(LibraryManager.library, {
  // Suspends the game (Asyncify) until the browser's next animation frame:
  // the frame just drawn is presented when control returns to the browser.
  // The game goes on inside callUserCallback, which turns its exit() into
  // the end of the program rather than an uncaught exception.
  velmorak_wait_frame__deps: ['$Asyncify', '$callUserCallback'],
  velmorak_wait_frame: function() {
    return Asyncify.handleSleep(function(wakeUp) {
      if (Module['onFrame']) Module['onFrame']();
      requestAnimationFrame(function() { callUserCallback(wakeUp); });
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

  // OpenGL keeps a current normal, which lights vertices drawn without
  // normals of their own; the emulation keeps none (such vertices get
  // WebGL's default attribute, (0, 0, 0), and only ambient light), so the
  // game's current normal is kept as the default value of the emulation's
  // normal attribute.
  velmorak_current_normal__deps: ['$GLImmediate'],
  velmorak_current_normal: function(x, y, z) {
    GLctx.vertexAttrib3f(GLImmediate.NORMAL, x, y, z);
  },

  // A texture coordinate given outside glBegin/glEnd becomes the current one,
  // as in OpenGL; the emulation would take it for a vertex being built and
  // overwrite the texture coordinate array set for the next draw.
  glTexCoord2f__deps: ['$GLImmediate'],
  glTexCoord2f: function(u, v) {
    if (GLImmediate.mode < 0) {
      GLctx.vertexAttrib4f(GLImmediate.TEXTURE0, u, v, 0, 1);
      return;
    }
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = u;
    GLImmediate.vertexData[GLImmediate.vertexCounter++] = v;
    GLImmediate.addRendererComponent(GLImmediate.TEXTURE0, 2, GLctx.FLOAT);
  },

  // The emulation has no glTexCoord4fv; the game gives q = 1 and r = 0 (it
  // puts back a texture coordinate it read), so the first two are the point.
  glTexCoord4fv__deps: ['glTexCoord2f', '$GLImmediate'],
  glTexCoord4fv: function(v) {
    var u = {{{ makeGetValue('v', '0', 'float') }}};
    var t = {{{ makeGetValue('v', '4', 'float') }}};
    if (GLImmediate.mode < 0) {
      GLctx.vertexAttrib4f(GLImmediate.TEXTURE0, u, t,
                           {{{ makeGetValue('v', '8', 'float') }}}, {{{ makeGetValue('v', '12', 'float') }}});
      return;
    }
    _glTexCoord2f(u, t);
  },
});
