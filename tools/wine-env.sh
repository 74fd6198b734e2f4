# Sourced by the scripts that run our programs: a Wine prefix of the project's own, one
# persistent wineserver, one Xvfb display and an ALSA null device for DirectSound.
# Usage: . tools/wine-env.sh <build-dir>
vy_build_dir=$(cd "${1:-build}" && pwd)
export WINEPREFIX="$vy_build_dir/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export ALSA_CONFIG_PATH="$vy_build_dir/alsa-null.conf"
cat > "$ALSA_CONFIG_PATH" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA
if [ -z "${VY_KEEP_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  # Xvfb takes a free display number itself: two runs started at once never share a display
  # (sharing one, the first to end took the other's display away).
  vy_display_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$vy_display_file" >/dev/null 2>&1 &
  vy_xvfb_pid=$!
  # Sourced by hand, nobody calls the cleanup: the display ends with the shell that made it.
  ( while kill -0 $$ 2>/dev/null; do sleep 2; done; kill "$vy_xvfb_pid" 2>/dev/null ) </dev/null >/dev/null 2>&1 &
  for _ in $(seq 100); do [ -s "$vy_display_file" ] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$vy_display_file")"
  rm -f "$vy_display_file"
fi
mkdir -p "$WINEPREFIX"
wineserver -p 300 </dev/null >/dev/null 2>&1 || true
# After the display: the desktop process that wineboot starts keeps the display it saw.
# Start Wine's services now, on /dev/null: started by a test instead they would keep its
# output pipe open and ctest would wait for them.
wineboot </dev/null >/dev/null 2>&1 || true
# With no window manager on the display, Wine waits seconds for one whenever a shown top-level
# window goes away; unmanaged windows skip that wait.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1 || true
# A crash must end its program at once with Wine's report and backtrace in the log, never
# with a crash dialog waiting under Xvfb for a click: the debugger runs on its own, prints the
# backtrace and ends the program. The exit code of a crashed program is not always set,
# with or without the debugger; the tests fail on the report itself.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1 || true
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f </dev/null >/dev/null 2>&1 || true
wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d 'winedbg --auto %ld %ld' /f </dev/null >/dev/null 2>&1 || true
vy_wine_env_cleanup() {
  [ -n "${vy_xvfb_pid:-}" ] && kill "$vy_xvfb_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
}
