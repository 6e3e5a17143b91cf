#!/usr/bin/env bash
# Windows cross-build: builds everything there is for 64-bit Windows with MinGW-w64, runs the
# tests under Wine (as real Windows processes against the Win32 calls, one Wine server for all),
# then compiles the libraries, the tools and the desktop program for 32-bit Windows and runs the
# desktop program's window tests under 32-bit Wine. The windows are drawn on an Xvfb display,
# with Tahoma mapped to a Thai face. Runs unattended, as root, with no standard input. Exits
# non-zero when a build or a test fails.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# What the window tests need beside the cross compilers: 32-bit Wine, a virtual display and
# Thai fonts; installed here when missing and this runs as root (as CI does).
need=()
dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
command -v Xvfb >/dev/null || need+=(xvfb)
dpkg -s fonts-wine >/dev/null 2>&1 || need+=(fonts-wine)
dpkg -s fonts-thai-tlwg-ttf >/dev/null 2>&1 || need+=(fonts-thai-tlwg-ttf)
if [ "${#need[@]}" -gt 0 ] && [ "$(id -u)" = 0 ]; then
  echo "-- installing ${need[*]}"
  { dpkg --add-architecture i386 && apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}"; } \
    </dev/null >/dev/null 2>&1 || echo "!! could not install ${need[*]}"
fi

win64=${IMPCUST_WIN64_BUILD:-$root/build-win64}
win32=${IMPCUST_WIN32_BUILD:-$root/build-win32}
jobs=${IMPCUST_JOBS:-2}

export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$win64/wineprefix}
export WINEARCH=win64
# No Mono or Gecko installers: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
export WINESERVER=$wineserver

# A Linux path as the Windows programs see it (Wine maps / to drive Z:).
winepath_of() { echo "Z:${1//\//\\}"; }

status=0
step() { echo "-- $*"; }
fail() { echo "!! $*"; status=1; }

# The desktop program's windows need a display: a private Xvfb screen, stopped on exit.
xvfb_pid=
start_display() {
  command -v Xvfb >/dev/null || { fail "Xvfb missing (package xvfb)"; return 1; }
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
  done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=":$n"
}
stop_display() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; xvfb_pid=; }

# Thai text in the windows: Tahoma (which Windows has) mapped to the Thai face Loma, and
# window frames drawn by Wine itself (Xvfb has no window manager). $1: the wine loader.
prepare_prefix_for_windows() {
  local reg="$WINEPREFIX/impcust-windows.reg"
  cat >"$reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]
"Tahoma"="Loma"

[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"
"Decorated"="N"
REG
  "$1" regedit "$reg" </dev/null >/dev/null 2>&1 || fail "registry settings for the windows failed"
}

# The desktop program is one windowed executable that needs nothing but Windows' own DLLs.
# $1: the executable, $2: the objdump of its architecture.
check_imports() {
  [ -f "$1" ] || { fail "$1 missing"; return; }
  local dump others
  dump=$("$2" -p "$1") || { fail "objdump of $1 failed"; return; }
  grep -q 'Subsystem.*Windows GUI' <<<"$dump" || fail "$1 is not a GUI program"
  others=$(sed <<<"$dump" -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z' |
    grep -vxE 'kernel32\.dll|user32\.dll|gdi32\.dll|comctl32\.dll|comdlg32\.dll|shell32\.dll|ole32\.dll|advapi32\.dll|msvcrt\.dll' || true)
  [ -z "$others" ] || fail "$1 imports DLLs that Windows does not ship: $others"
}

# The window tests' screenshots (BMP) as PNG files. $1: the build folder.
screenshots_to_png() {
  [ -d "$1/screenshots/win32" ] &&
    python3 "$root/gui/win32/bmp_to_png.py" "$1/screenshots/win32" >/dev/null ||
    fail "no screenshots of the windows in $1/screenshots/win32"
}

common=(-DCMAKE_BUILD_TYPE=Release -DIMPCUST_BUILD_GUI=OFF -DIMPCUST_BUILD_BENCH=OFF)

step "configure x86-64 ($win64)"
mkdir -p "$win64" "$win32"
if ! cmake -S . -B "$win64" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    "${common[@]}" >"$win64/ci-configure.log" 2>&1; then
  cat "$win64/ci-configure.log"
  echo "!! x86-64 configure failed"
  exit 1
fi

step "build x86-64"
# Keep going past a failing target so that everything that builds is built and tested.
if ! cmake --build "$win64" -j"$jobs" -- -k >"$win64/ci-build.log" 2>&1; then
  grep -E "error|Error" "$win64/ci-build.log" | head -50
  fail "x86-64 build failed (full log: $win64/ci-build.log)"
fi

step "wine prefix ($WINEPREFIX)"
mkdir -p "$WINEPREFIX"
# One persistent server for all test processes: each program then starts in a fraction of a
# second, and processes that contend for locks meet in the same server. Stopped on exit.
"$wineserver" -p </dev/null >/dev/null 2>&1
trap '"$wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT
# Boot the prefix (initialise it the first time) before any test: the services it starts
# must be up before test programs start two at a time.
boot=()
[ -f "$WINEPREFIX/system.reg" ] || boot=(-i)
timeout 300 "$wine" wineboot "${boot[@]}" </dev/null >"$win64/ci-wineboot.log" 2>&1 ||
  fail "wineboot failed (log: $win64/ci-wineboot.log)"
prepare_prefix_for_windows "$wine"
start_display
trap 'stop_display; "$wineserver" -k </dev/null >/dev/null 2>&1 || true' EXIT

step "tests under wine"
# The run through the desktop program's windows keeps its company here, for the comparison
# with the Linux import below.
rm -rf "$win64/gui-run" "$win64/gui-run-linux"
export IMPCUST_GUI_RUN_DIR="$(winepath_of "$win64/gui-run")"
if ! ctest --test-dir "$win64" --output-on-failure -j"$jobs" --timeout 600 </dev/null \
    >"$win64/ci-ctest.log" 2>&1; then
  grep -vE "^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed" "$win64/ci-ctest.log" | tail -80
  fail "tests failed under wine"
else
  grep -E "tests passed|Total Test time" "$win64/ci-ctest.log"
fi
# Tests that did not run under Wine (skipped with their reason in the test, or disabled).
sed -n '/^The following tests did not run:/,/^$/p' "$win64/ci-ctest.log"
screenshots_to_png "$win64"
check_imports "$win64/bin/impcust.exe" x86_64-w64-mingw32-objdump

# The same customer file imported by the Linux and the Windows program must write the same
# sets. The Linux build is the one .ci/run made before (build/, or IMPCUST_LINUX_BUILD).
linux=${IMPCUST_LINUX_BUILD:-$root/build}
step "same sets from the Linux and the Windows import"
if [ -x "$linux/bin/impcust-cli" ] && [ -f "$win64/bin/impcust-cli.exe" ]; then
  WINE=$wine bash "$root/.ci/compare-linux-windows.sh" "$linux/bin" "$win64/bin" \
    "$win64/compare-linux-windows" || fail "the Linux and the Windows import wrote different sets"
elif [ -x "$linux/bin/impcust-cli" ]; then
  fail "no Windows impcust-cli.exe to compare"
elif [ -n "${CI:-}" ]; then
  fail "no Linux build in $linux to compare with"
else
  echo "   not run: no Linux build in $linux (build it first, or set IMPCUST_LINUX_BUILD)"
fi

# The company the run through the windows wrote must hold the same sets as the Linux
# impcust-cli writes into the same company from the same customer file.
step "same sets from the run through the windows and the Linux import"
if [ -x "$linux/bin/impcust-cli" ] && [ -f "$win64/gui-run/ARINFO.DAT.before" ]; then
  mkdir -p "$win64/gui-run-linux"
  cp "$win64/gui-run/ARINFO.DAT.before" "$win64/gui-run-linux/ARINFO.DAT"
  if "$linux/bin/impcust-cli" import --company "$win64/gui-run-linux" "$win64/gui-run/customers.csv" \
      </dev/null >"$win64/gui-run-linux.log" 2>&1; then
    python3 "$root/.ci/compare_sets.py" "$win64/gui-run-linux" "$win64/gui-run/FULL.after-run" ||
      fail "the run through the windows and the Linux import wrote different sets"
  else
    cat "$win64/gui-run-linux.log"
    fail "the Linux import of the windows' customer file failed"
  fi
elif [ -x "$linux/bin/impcust-cli" ]; then
  fail "the run through the windows left no company to compare"
fi
unset IMPCUST_GUI_RUN_DIR

step "configure i686 ($win32)"
if cmake -S . -B "$win32" -G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-i686.cmake" \
    "${common[@]}" >"$win32/ci-configure.log" 2>&1; then
  # Libraries and tools only: every target but the tests, their helpers and GoogleTest.
  targets=$(cmake --build "$win32" --target help 2>/dev/null | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' |
    grep -vE '^(all|clean|depend|edit_cache|rebuild_cache|test|install.*|list_install_components)$' |
    grep -vE '(_tests|_test|_probe|^gtest.*|^gmock.*)$' | grep -vE '\.(o|i|s|obj)$' || true)
  # The desktop program's window tests run under 32-bit Wine below.
  targets="$targets win32_gui_tests"
  step "build i686:" $targets
  if [ -n "$targets" ] &&
      ! cmake --build "$win32" -j"$jobs" --target $targets -- -k >"$win32/ci-build.log" 2>&1; then
    grep -E "error|Error" "$win32/ci-build.log" | head -50
    fail "i686 build failed (full log: $win32/ci-build.log)"
  fi
else
  cat "$win32/ci-configure.log"
  fail "i686 configure failed"
fi

# The desktop program's windows under 32-bit Wine (package wine32, architecture i386), in a
# prefix and server of their own.
step "i686 window tests under 32-bit wine"
wine32=/usr/lib/wine/wine
if [ -x "$wine32" ] && [ -x /usr/lib/wine/wineserver32 ] && [ -f "$win32/tests/win32_gui_tests.exe" ]; then
  (
    export WINEARCH=win32 WINEPREFIX=${IMPCUST_WIN32_PREFIX:-$win32/wineprefix}
    export WINESERVER=/usr/lib/wine/wineserver32
    mkdir -p "$WINEPREFIX"
    "$WINESERVER" -p </dev/null >/dev/null 2>&1
    trap '"$WINESERVER" -k </dev/null >/dev/null 2>&1 || true' EXIT
    boot=()
    [ -f "$WINEPREFIX/system.reg" ] || boot=(-i)
    timeout 300 "$wine32" wineboot "${boot[@]}" </dev/null >"$win32/ci-wineboot.log" 2>&1 ||
      { echo "!! 32-bit wineboot failed (log: $win32/ci-wineboot.log)"; exit 1; }
    prepare_prefix_for_windows "$wine32"
    mkdir -p "$win32/screenshots/win32"
    IMPCUST_SCREENSHOT_DIR="$(winepath_of "$win32/screenshots/win32")" \
      timeout 600 "$wine32" "$win32/tests/win32_gui_tests.exe" </dev/null >"$win32/ci-gui-tests.log" 2>&1
  ) || { tail -40 "$win32/ci-gui-tests.log" 2>/dev/null; fail "i686 window tests failed (log: $win32/ci-gui-tests.log)"; }
  grep -E "tests? ran|PASSED" "$win32/ci-gui-tests.log"
  screenshots_to_png "$win32"
  check_imports "$win32/bin/impcust.exe" i686-w64-mingw32-objdump
elif [ -n "${CI:-}" ]; then
  fail "32-bit Wine (package wine32) or the i686 window tests missing"
else
  echo "   not run: 32-bit Wine (dpkg --add-architecture i386; apt-get install wine32) missing"
fi
stop_display

[ "$status" -eq 0 ] && echo "-- windows: all built, all tests passed"
exit "$status"
