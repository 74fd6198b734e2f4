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
# Wine draws the title bar's buttons in its own Marlett font and its controls in its Tahoma
# (Debian's fonts-wine); this Wine looks for them only in the prefix's font folder.
for vy_font in "$(dirname "$(command -v wine)")"/../share/wine/fonts/*.ttf; do
  [ -e "$vy_font" ] && cp -n "$vy_font" "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null
done
# One import for every setting of the prefix (each `wine reg` call starts a process).
vy_settings="$vy_build_dir/wine-settings.reg"
{
  echo 'REGEDIT4'
  echo
  # With no window manager on the display, Wine waits seconds for one whenever a shown
  # top-level window goes away; unmanaged windows skip that wait.
  echo '[HKEY_CURRENT_USER\Software\Wine\X11 Driver]'
  echo '"Managed"="N"'
  echo
  # The programs' fonts name no face and ask for the Shift-JIS character set, as on Japanese
  # Windows, where the system's Japanese UI font answers. Wine answers with the faces it falls
  # back to, or else the first face that has the character set, which may have no Latin letters
  # at all. Those faces are made the IPA fonts the set-up installs: P Gothic (proportional) for
  # text, Gothic (fixed pitch) for FF_MODERN and the fixed faces.
  echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
  for face in "Arial" "Times New Roman" "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" \
      "MS Sans Serif" "MS UI Gothic" "MS PGothic" "MS PMincho" "Segoe UI"; do
    echo "\"$face\"=\"IPAPGothic\""
  done
  for face in "Courier New" "Courier" "MS Gothic" "MS Mincho"; do
    echo "\"$face\"=\"IPAGothic\""
  done
  echo
  # A crash must end its program at once with Wine's report and backtrace in the log, never
  # with a crash dialog waiting under Xvfb for a click: the debugger runs on its own, prints the
  # backtrace and ends the program. The exit code of a crashed program is not always set,
  # with or without the debugger; the tests fail on the report itself.
  echo '[HKEY_CURRENT_USER\Software\Wine\WineDbg]'
  echo '"ShowCrashDialog"=dword:00000000'
  echo
  echo '[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\AeDebug]'
  echo '"Auto"="1"'
  echo '"Debugger"="winedbg --auto %ld %ld"'
} >"$vy_settings"
wine regedit /S "$(winepath -w "$vy_settings" 2>/dev/null)" </dev/null >/dev/null 2>&1 || true
# The programs of one prefix share its wineserver, which ends by itself once its last program
# has gone; a run script ends only what it started: its virtual display.
vy_wine_env_cleanup() {
  [ -n "${vy_xvfb_pid:-}" ] && kill "$vy_xvfb_pid" 2>/dev/null
  true
}
# The test run also ends the server, and with it any test program left behind.
vy_wine_env_end_server() {
  vy_wine_env_cleanup
  wineserver -k 2>/dev/null || true
}
# The programs are ANSI programs made around Shift-JIS (file names, chart titles, fixed
# Japanese texts): they run under the Japanese code page, which Wine takes from LC_CTYPE, while
# the user locale, and with it the default language library, stays the user's (LC_MESSAGES).
# VY_CODE_PAGE_LOCALE names another locale for the code page (en_US.UTF-8: 1252).
vy_use_japanese_code_page() {
  local messages=${LC_ALL:-${LC_MESSAGES:-${LANG:-C}}}
  # Wine knows "C" as English; C.UTF-8 it does not know, and would take the code page's locale.
  case $messages in C.* | POSIX) messages=C ;; esac
  unset LC_ALL
  export LC_CTYPE=${VY_CODE_PAGE_LOCALE:-ja_JP.UTF-8}
  export LC_MESSAGES=$messages
}
