#!/bin/sh
# Start-up time of the desktop program to its first company window. Launches build/bin/impcust
# in a fresh start-up directory (no company list: the editor comes first; a list: the company
# dialog) several times. The program, told the launch time, prints the milliseconds from the
# launch and from its entry to the first window being on the screen, then leaves each window
# as a user pressing Esc would. The wall-clock time of each whole run (launch to exit) is
# measured here. Medians end the output.
#   usage: gui/qt/startup_time.sh [build-dir] [runs]
#   QT_QPA_PLATFORM chooses the platform (offscreen unless set; xcb needs DISPLAY, e.g. under
#   xvfb-run).
set -eu
build=${1:-build}
runs=${2:-10}
bin=$(cd "$build/bin" && pwd)/impcust
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export TEMP="$scratch" XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$scratch}"
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "platform=$QT_QPA_PLATFORM runs=$runs load: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
for list in none present; do
  : > "$scratch/results-$list"
  i=0
  while [ $i -lt "$runs" ]; do
    # A fresh start-up directory and settings folder each time: leaving the first window may
    # write a company list and settings, which would change the next run.
    dir="$scratch/start-$list-$i"
    mkdir -p "$dir"
    if [ "$list" = present ]; then
      printf 'Demo;%s\r\n' "$dir/DATAFILE" > "$dir/USERDRV.INI"
    fi
    start=$(date +%s%N)
    out=$(cd "$dir" && APPDATA="$dir/appdata" IMPCUST_STARTUP_PROBE=$(date +%s%3N) "$bin")
    end=$(date +%s%N)
    wall=$(( (end - start) / 1000000 ))
    echo "list=$list $out wall-ms $wall"
    echo "$out $wall" | awk '{ print $2, $4, $6 }' >> "$scratch/results-$list"
    i=$((i + 1))
  done
  echo "list=$list median: entry-ms $(cut -d' ' -f1 "$scratch/results-$list" | median)" \
       "launch-ms $(cut -d' ' -f2 "$scratch/results-$list" | median)" \
       "wall-ms $(cut -d' ' -f3 "$scratch/results-$list" | median)"
done
