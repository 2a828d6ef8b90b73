# Sourced by the test scripts: start_xvfb starts an X server on a free display
# with a 24-bit screen and GLX, and exports DISPLAY; stop_xvfb ends it.
# Rendering is Mesa's software rasteriser (llvmpipe).
start_xvfb() {
  export LIBGL_ALWAYS_SOFTWARE=1
  export GALLIUM_DRIVER=llvmpipe
  export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
  export SDL_VIDEODRIVER=x11
  export SDL_AUDIODRIVER=dummy
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset +extension GLX 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  local num
  read -r -t 30 num <"$fifo" ||
    { echo "xvfb.sh: Xvfb gave no display number within 30 s; no X server for the tests" >&2; rm -f "$fifo"; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$num"
  echo "Xvfb on $DISPLAY (pid $XVFB_PID)"
}

stop_xvfb() {
  if [ -n "${XVFB_PID:-}" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=
  fi
}
