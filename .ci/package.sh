#!/usr/bin/env bash
# Release packages: dist/impcust-1.02-win32.zip and dist/impcust-1.02-win64.zip (impcust.exe,
# impcust-cli.exe, isamtool.exe and README.txt) and dist/impcust-1.02-linux-x86_64.tar.gz (the
# Linux impcust-cli, isamtool and, where Qt 6 is installed, the desktop program impcust).
# Builds only the targets it packs, in build/, build-win64/ and build-win32/ (reusing what is
# already built there). Exits non-zero when a program cannot be built or packed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
version=1.02
dist=$root/dist
jobs=${IMPCUST_JOBS:-2}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)

build() {  # folder, cmake arguments..., -- targets...
  local dir=$1; shift
  local args=() targets=()
  while [ "$1" != "--" ]; do args+=("$1"); shift; done
  shift
  targets=("$@")
  mkdir -p "$dir"
  # A folder configured before (CI's builds) keeps its build type, so nothing is rebuilt for it.
  local type=()
  [ -f "$dir/CMakeCache.txt" ] || type=(-DCMAKE_BUILD_TYPE=Release -DIMPCUST_BUILD_BENCH=OFF)
  cmake -S . -B "$dir" "${type[@]}" "${launcher[@]}" \
    "${args[@]}" >"$dir/package-configure.log" 2>&1 ||
    { cat "$dir/package-configure.log"; echo "!! configure of $dir failed"; exit 1; }
  cmake --build "$dir" -j"$jobs" --target "${targets[@]}" >"$dir/package-build.log" 2>&1 ||
    { tail -40 "$dir/package-build.log"; echo "!! build in $dir failed"; exit 1; }
}

readme() {  # the README.txt of the Windows packages: UTF-8 with a byte-order mark, CR LF lines
  printf '\xEF\xBB\xBF'
  sed 's/$/\r/' <<'TEXT'
impcust 1.02
============

[ภาษาไทย]

impcust คือโปรแกรมสำหรับเจ้าหน้าที่ฝ่ายสนับสนุนทางเทคนิค ใช้นำเข้าข้อมูลลูกค้าใหม่จากแฟ้ม CSV
เข้าสู่แฟ้มข้อมูลลูกค้า ARFILE01 ของกิจการที่เลือก ลูกค้าที่มีอยู่แล้วจะไม่ถูกแก้ไข

วิธีเริ่มใช้งาน
1. แตกแฟ้ม zip ลงในโฟลเดอร์ใดก็ได้ (ไม่ต้องติดตั้ง ไม่ต้องใช้ DLL เพิ่ม)
2. ดับเบิลคลิก impcust.exe แล้วเลือกกิจการ (ครั้งแรกให้กำหนดชื่อกิจการและไดเร็คทอรี่ของแฟ้มข้อมูล)
3. กดปุ่ม "..." เพื่อเลือกแฟ้ม CSV แล้วกด "Import"
รายชื่อกิจการเก็บในแฟ้ม USERDRV.INI ในโฟลเดอร์ที่เริ่มโปรแกรม

โปรแกรมแบบบรรทัดคำสั่ง
  impcust-cli import --company <ไดเร็คทอรี่ของกิจการ> [--dry-run] [--report out.json] [--rejects rejects.csv] customers.csv
  impcust-cli export --company <ไดเร็คทอรี่ของกิจการ> customers-out.csv
  isamtool check <ไดเร็คทอรี่ของกิจการ>\ARFILE01
รหัสผลลัพธ์ของ impcust-cli import:
  0  ประมวลผลครบทุกแถว (ไม่ว่าผลของแต่ละแถวจะเป็นอย่างไร)
  1  หยุดที่ช่องคอลัมน์ที่ 12 ซึ่งอ่านค่าไม่ได้
  2  ใช้คำสั่งผิด หรือเปิดแฟ้ม CSV ไม่ได้ หรือหัวคอลัมน์ไม่ถูกต้อง
  3  ข้อผิดพลาดร้ายแรง (ไม่พบ ARINFO.DAT, แฟ้มข้อมูลผิดพลาด หรือตอบ "ไม่" ต่อคำถาม)
รหัสผลลัพธ์ของ isamtool check: 0 แฟ้มสมบูรณ์, 1 พบข้อบกพร่อง, 2 อ่านแฟ้มไม่ได้

[English]

impcust is a tool for technical support staff: it imports new customers from a CSV file into
the customer master file ARFILE01 of a chosen company. Existing customers are never changed.

How to start
1. Unpack the zip into any folder (nothing to install, no extra DLLs).
2. Double-click impcust.exe and choose the company (the first time, enter the company's name
   and its data directory).
3. Press "..." to choose the CSV file, then "Import".
The company list is kept in USERDRV.INI in the folder the program is started from.

Command-line programs
  impcust-cli import --company <company data directory> [--dry-run] [--report out.json] [--rejects rejects.csv] customers.csv
  impcust-cli export --company <company data directory> customers-out.csv
  isamtool check <company data directory>\ARFILE01
Exit codes of impcust-cli import:
  0  every row processed (whatever each row's outcome)
  1  stopped at a column-12 cell that cannot be read
  2  usage error, or the CSV cannot be opened or fails the header check
  3  fatal (ARINFO.DAT missing, a data file error, or No at a question)
Exit codes of isamtool check: 0 sound, 1 defects found, 2 unreadable.
TEXT
}

mkdir -p "$dist"
for arch in win64 win32; do
  case $arch in
    win64) toolchain=cmake/mingw-w64-x86_64.cmake strip=x86_64-w64-mingw32-strip ;;
    win32) toolchain=cmake/mingw-w64-i686.cmake strip=i686-w64-mingw32-strip ;;
  esac
  dir=$root/build-$arch
  echo "-- $arch programs ($dir)"
  build "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/$toolchain" -DIMPCUST_BUILD_GUI=OFF \
    -- impcust_win32 impcust-cli isamtool
  name=impcust-$version-$arch
  stage=$(mktemp -d)
  mkdir "$stage/$name"
  for program in impcust impcust-cli isamtool; do
    cp "$dir/bin/$program.exe" "$stage/$name/"
    "$strip" "$stage/$name/$program.exe"  # the packages carry no debugging symbols
  done
  readme >"$stage/$name/README.txt"
  rm -f "$dist/$name.zip"
  # Python's zipfile: nothing to install beyond what the build needs.
  python3 - "$stage" "$name" "$dist/$name.zip" <<'PY'
import os, sys, zipfile
stage, name, target = sys.argv[1:4]
with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as archive:
    for entry in sorted(os.listdir(os.path.join(stage, name))):
        archive.write(os.path.join(stage, name, entry), name + "/" + entry)
PY
  rm -rf "$stage"
  echo "   $dist/$name.zip"
done

echo "-- Linux programs ($root/build)"
linux_targets=(impcust-cli isamtool)
build "$root/build" -- "${linux_targets[@]}"
# The Qt desktop program joins when the build has it.
build_targets=$(cmake --build "$root/build" --target help 2>/dev/null || true)
if grep -qE '^\.\.\. impcust( |$)' <<<"$build_targets"; then
  cmake --build "$root/build" -j"$jobs" --target impcust >>"$root/build/package-build.log" 2>&1 ||
    { echo "!! the Qt desktop program did not build"; exit 1; }
  linux_targets+=(impcust)
fi
name=impcust-$version-linux-$(uname -m)
stage=$(mktemp -d)
mkdir "$stage/$name"
for program in "${linux_targets[@]}"; do
  cp "$root/build/bin/$program" "$stage/$name/"
  strip "$stage/$name/$program"
done
cp README.md "$stage/$name/"
tar -C "$stage" -czf "$dist/$name.tar.gz" "$name"
rm -rf "$stage"
echo "   $dist/$name.tar.gz (${linux_targets[*]})"
