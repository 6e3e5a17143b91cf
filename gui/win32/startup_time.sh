#!/bin/sh
# Start-up time of the Win32 desktop program under Wine to its first window: the company
# dialog (a company list present) and, on a first start, the company editor. Launches
# impcust.exe in a fresh start-up directory several times; the program prints the
# milliseconds from its entry to the first window being painted, then leaves each window as
# Esc would. The wall-clock time of each whole run (launch to exit) is measured here.
# Medians end the output.
#   usage: gui/win32/startup_time.sh [build-dir] [runs] [wine loader]
#   Needs DISPLAY (e.g. an Xvfb screen) and WINEPREFIX set as .ci/windows.sh sets them.
set -eu
build=${1:-build-win64}
runs=${2:-11}
wine=${3:-/usr/lib/wine/wine64}
exe=$(cd "$build/bin" && pwd)/impcust.exe
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export WINEDEBUG=-all IMPCUST_STARTUP_PROBE=1
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "runs=$runs load: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
for list in present none; do
  : > "$scratch/program-$list"
  : > "$scratch/wall-$list"
  i=0
  while [ $i -lt "$runs" ]; do
    dir="$scratch/start-$list-$i"
    mkdir -p "$dir/DATAFILE"
    [ "$list" = present ] && printf 'Demo;Z:%s\r\n' "$(echo "$dir/DATAFILE" | tr / '\\')" > "$dir/USERDRV.INI"
    start=$(date +%s%N)
    out=$(cd "$dir" && APPDATA="Z:$(echo "$dir" | tr / '\\')" "$wine" "$exe" </dev/null 2>/dev/null || true)
    end=$(date +%s%N)
    echo "$out" | sed -n 's/^startup-ms \([0-9]*\).*/\1/p' >> "$scratch/program-$list"
    echo $(( (end - start) / 1000000 )) >> "$scratch/wall-$list"
    i=$((i + 1))
  done
  echo "list $list: first window $(echo "$out" | sed -n 's/^startup-ms [0-9]* //p');" \
    "median entry-to-window $(median < "$scratch/program-$list") ms," \
    "median launch-to-exit $(median < "$scratch/wall-$list") ms"
done
