#!/usr/bin/env bash
# What the conversion tool does to the files at its output path. Conversions killed while they
# write leave the old output as it was, and once a conversion of the same output completes, its
# new output and nothing beside it; an output that is the chart (by its name or through a link)
# is refused and the chart stays as it was; an output that is a FIFO is refused at once instead of
# waiting for a reader.
# Run by ctest inside the test environment (WINEPREFIX set).
# Usage: convert_chart_outputs.sh <build-dir>
set -uo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "$1" && pwd)
tool="$build/bin/convert-chart.exe"
work=$(mktemp -d)
running=""
trap '[ -n "$running" ] && kill -9 "$running" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# ---- killed while writing ----
mkdir "$work/kill" "$work/reference"
cp "$source_dir/samples/demo/kick.wav" "$work/kill/kick.wav"
# Three minutes at a second a bar: its Ogg Vorbis output takes seconds to encode.
printf '#BPM 240\r\n#WAV01 kick.wav\r\n#00011:01\r\n#18011:01\r\n' >"$work/kill/long.bms"
printf '[ConvertParameter]\r\nOutputAsOgg=1\r\n' >"$work/kill/ogg.ini"
printf 'the old output, which no killed conversion may touch' >"$work/kill/out.ogg"
cp "$work/kill/out.ogg" "$work/reference/old.ogg"
# Whatever the folder holds beside the chart, its key sound, its parameters and the output.
others() { ls -A "$work/kill" | grep -vxF -e kick.wav -e long.bms -e ogg.ini -e out.ogg; }
# The same with each file's number and size: a file made anew under a leftover's name differs.
others_as_they_are() {
  find "$work/kill" -mindepth 1 -maxdepth 1 ! -name kick.wav ! -name long.bms ! -name ogg.ini ! -name out.ogg \
    -printf '%i %s %f\n' | sort
}
for kill in $(seq 20); do
  before=$(others_as_they_are)
  "$tool" "$work/kill/long.bms" "$work/kill/out.ogg" "$work/kill/ogg.ini" >"$work/tool.log" 2>&1 &
  running=$!
  # The tool's own file beside the output shows that it writes; it is killed a moment later.
  writing=0
  for _ in $(seq 3000); do
    now=$(others_as_they_are)
    if [ "$now" != "$before" ] && [ -n "$now" ]; then writing=1; break; fi
    kill -0 "$running" 2>/dev/null || break
    sleep 0.01
  done
  [ $writing -eq 1 ] || { cat "$work/tool.log"; fail "conversion $kill ended before it wrote"; }
  sleep "0.$((RANDOM % 5))"
  kill -9 "$running"
  wait "$running" 2>/dev/null
  running=""
  cmp -s "$work/kill/out.ogg" "$work/reference/old.ogg" || fail "the old output changed after $kill killed conversions"
  left=$(others | wc -l)
  [ "$left" -le 1 ] || fail "after $kill killed conversions $left files are left beside the output: $(others | tr '\n' ' ')"
done
"$tool" "$work/kill/long.bms" "$work/kill/out.ogg" "$work/kill/ogg.ini" >"$work/tool.log" 2>&1
status=$?
[ $status -eq 0 ] || { cat "$work/tool.log"; fail "the conversion after the killed ones ended with $status"; }
[ "$(head -c 4 "$work/kill/out.ogg")" = OggS ] || fail "the completed conversion left no Ogg Vorbis output"
[ -z "$(others)" ] || fail "files are left beside the completed output: $(others | tr '\n' ' ')"
echo "PASSED: 20 conversions killed while they wrote, then one completed, left its output alone"

# ---- the chart as the output ----
mkdir "$work/chart"
cp "$source_dir/samples/demo/"*.wav "$source_dir/samples/demo/demo.bms" "$work/chart/"
cp "$work/chart/demo.bms" "$work/reference/demo.bms"
ln -s demo.bms "$work/chart/link-to-chart.wav"
for output in demo.bms link-to-chart.wav; do
  timeout 120 "$tool" "$work/chart/demo.bms" "$work/chart/$output" >"$work/tool.log" 2>&1
  status=$?
  [ $status -eq 1 ] || { cat "$work/tool.log"; fail "the output $output, which is the chart, ended with $status"; }
  grep -q "^result: Aborted in stage OutputToFile: .*$output" "$work/tool.log" ||
    { cat "$work/tool.log"; fail "the refusal of $output does not name it"; }
  cmp -s "$work/chart/demo.bms" "$work/reference/demo.bms" || fail "the chart changed under the output $output"
  [ -L "$work/chart/link-to-chart.wav" ] || fail "the link to the chart is gone"
done
echo "PASSED: an output that is the chart is refused"

# ---- a FIFO as the output ----
mkfifo "$work/chart/fifo.wav"
timeout 60 "$tool" "$work/chart/demo.bms" "$work/chart/fifo.wav" >"$work/tool.log" 2>&1
status=$?
[ $status -ne 124 ] || fail "the conversion waits at the FIFO"
[ $status -eq 1 ] || { cat "$work/tool.log"; fail "the FIFO output ended with $status"; }
grep -q "^result: Aborted in stage OutputToFile: .*fifo.wav" "$work/tool.log" ||
  { cat "$work/tool.log"; fail "the refusal of the FIFO does not name it"; }
[ -p "$work/chart/fifo.wav" ] || fail "the FIFO is gone"
echo "PASSED: a FIFO as the output is refused at once"
