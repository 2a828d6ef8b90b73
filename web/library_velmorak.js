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

  // The depth function and the depth and colour write masks, as the game
  // last set them in this context (WebGL's defaults before): kept here
  // because asking WebGL for them (getParameter) waits until the GPU has
  // drawn everything sent so far, which in a software renderer costs most
  // of a frame.
  $velmorakWriteState__deps: ['$GL'],
  $velmorakWriteState: function() {
    var gl = GLctx;
    if (!gl.velmorakWriteState) {
      gl.velmorakWriteState = {depthFunc: gl.LESS, depthMask: true, colourMask: [true, true, true, true]};
    }
    return gl.velmorakWriteState;
  },
  glDepthFunc__deps: ['$velmorakWriteState'],
  glDepthFunc__sig: 'vi',
  glDepthFunc: function(func) {
    velmorakWriteState().depthFunc = func;
    GLctx.depthFunc(func);
  },
  glDepthMask__deps: ['$velmorakWriteState'],
  glDepthMask__sig: 'vi',
  glDepthMask: function(flag) {
    velmorakWriteState().depthMask = !!flag;
    GLctx.depthMask(!!flag);
  },
  glColorMask__deps: ['$velmorakWriteState'],
  glColorMask__sig: 'viiii',
  glColorMask: function(red, green, blue, alpha) {
    velmorakWriteState().colourMask = [!!red, !!green, !!blue, !!alpha];
    GLctx.colorMask(!!red, !!green, !!blue, !!alpha);
  },

  // Draws a framebuffer object's colour and depth textures into the bound
  // framebuffer, one texel per pixel, with a program of its own
  // (EXT_frag_depth); the emulation's renderer is cleaned up first and everything
  // changed is put back, so that the emulation finds the state it left.
  // Nothing is read back from WebGL that would wait for the GPU.
  $velmorakCopy: {program: null, buffer: null},
  velmorak_draw_copy__deps: ['$GL', '$GLImmediate', '$velmorakCopy', '$velmorakWriteState'],
  velmorak_draw_copy: function(colours, depths) {
    var gl = GLctx, d = velmorakCopy;
    if (!d.program) {
      gl.getExtension('EXT_frag_depth');
      var shader = function(kind, source) {
        var s = gl.createShader(kind);
        gl.shaderSource(s, source);
        gl.compileShader(s);
        return s;
      };
      var p = gl.createProgram();
      gl.attachShader(p, shader(gl.VERTEX_SHADER,
        'attribute vec2 corner; varying vec2 at;' +
        'void main() { at = corner * 0.5 + 0.5; gl_Position = vec4(corner, 0.0, 1.0); }'));
      gl.attachShader(p, shader(gl.FRAGMENT_SHADER,
        '#extension GL_EXT_frag_depth : require\nprecision highp float;' +
        'uniform sampler2D colours, depths; varying vec2 at;' +
        'void main() { gl_FragColor = texture2D(colours, at); gl_FragDepthEXT = texture2D(depths, at).r; }'));
      gl.bindAttribLocation(p, 0, 'corner');
      gl.linkProgram(p);
      gl.useProgram(p);
      gl.uniform1i(gl.getUniformLocation(p, 'colours'), 0);
      gl.uniform1i(gl.getUniformLocation(p, 'depths'), 1);
      d.buffer = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, d.buffer);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]), gl.STATIC_DRAW);
      gl.bindBuffer(gl.ARRAY_BUFFER, gl.currentArrayBufferBinding || null);
      d.program = p;
    }
    if (GLImmediate.lastRenderer) GLImmediate.lastRenderer.cleanup();
    // Enable bits, the active texture unit and the bound textures WebGL
    // answers without waiting.
    var depthTest = gl.isEnabled(gl.DEPTH_TEST), cull = gl.isEnabled(gl.CULL_FACE), blend = gl.isEnabled(gl.BLEND);
    var kept = velmorakWriteState(), active = gl.getParameter(gl.ACTIVE_TEXTURE), bound = [];
    [colours, depths].forEach(function(texture, unit) {
      gl.activeTexture(gl.TEXTURE0 + unit);
      bound.push(gl.getParameter(gl.TEXTURE_BINDING_2D));
      gl.bindTexture(gl.TEXTURE_2D, GL.textures[texture]);
      // A texture of any size is sampled only so in WebGL 1.
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    });
    gl.useProgram(d.program);
    gl.bindBuffer(gl.ARRAY_BUFFER, d.buffer);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.enable(gl.DEPTH_TEST);
    gl.depthFunc(gl.ALWAYS);
    gl.depthMask(true);
    gl.disable(gl.CULL_FACE);
    gl.disable(gl.BLEND);
    gl.colorMask(true, true, true, true);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.colorMask(kept.colourMask[0], kept.colourMask[1], kept.colourMask[2], kept.colourMask[3]);
    if (blend) gl.enable(gl.BLEND);
    if (cull) gl.enable(gl.CULL_FACE);
    if (!depthTest) gl.disable(gl.DEPTH_TEST);
    gl.depthFunc(kept.depthFunc);
    gl.depthMask(kept.depthMask);
    bound.forEach(function(texture, unit) {
      gl.activeTexture(gl.TEXTURE0 + unit);
      gl.bindTexture(gl.TEXTURE_2D, texture);
    });
    gl.activeTexture(active);
    gl.disableVertexAttribArray(0);
    gl.useProgram(null);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.currentArrayBufferBinding || null);
  },
});
