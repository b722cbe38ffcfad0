#!/usr/bin/env bash
# Builds the Debian package from a configured build folder, checks what it
# holds, validates its menu entry and metainfo, unpacks it into a temporary
# root and starts the unpacked program offscreen over a seeded data folder:
# it must keep running, and the loader must take ONNX Runtime from the
# package's private folder.
# Usage: check_package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d)
chmod 700 "$work"
trap 'rm -rf "$work"' EXIT
fail() { echo "check_package: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/ruvo_*.deb)
[[ -f ${debs[0]} ]] || fail "cpack made no ruvo_*.deb"
deb=${debs[0]}

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/ruvo ./usr/lib/ruvo/libonnxruntime.so.1 \
  ./usr/share/applications/app.ruvo.Ruvo.desktop \
  ./usr/share/metainfo/app.ruvo.Ruvo.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/app.ruvo.Ruvo.svg \
  ./usr/share/doc/ruvo/copyright; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done
for size in 48 64 128 256 512; do
  grep -q " ./usr/share/icons/hicolor/${size}x${size}/apps/app.ruvo.Ruvo.png\$" <<<"$contents" ||
    fail "the package lacks the ${size} px icon"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6quick6 libavcodec59 libsdl2-2.0-0 qml6-module-qtquick-controls; do
  grep -q "$library" <<<"$depends" || fail "Depends has no $library: $depends"
done

root=$work/root
dpkg-deb -x "$deb" "$root"
desktop-file-validate "$root/usr/share/applications/app.ruvo.Ruvo.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/app.ruvo.Ruvo.metainfo.xml" >"$work/appstream.log" ||
  { cat "$work/appstream.log" >&2; fail "the metainfo does not validate"; }
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/app.ruvo.Ruvo.desktop")
[[ $exec_line == "ruvo %F" ]] || fail "the menu entry starts '$exec_line', not 'ruvo %F'"

# A data folder with one project in it, as a user who has worked before.
data=$work/data
project=$data/Ruvo/projects/6f1d1c9e-8f57-4d8e-9a43-2d0c5b8a1f20
mkdir -p "$project/media"
cat >"$project/project.json" <<'JSON'
{"id":"6f1d1c9e-8f57-4d8e-9a43-2d0c5b8a1f20","schemaVersion":1,"name":"Mi video","canvas":{"width":1080,"height":1920,"fps":30,"background":{"kind":"color","color":"#000000"}},"media":{},"tracks":[{"id":"1b0c3e4f-2a5d-4e6f-8a7b-9c0d1e2f3a4b","type":"main","items":[]},{"id":"2c1d4f5a-3b6e-4f7a-9b8c-0d1e2f3a4b5c","type":"text","items":[]}],"createdAt":"2026-12-01T10:00:00.000Z","updatedAt":"2026-12-01T10:00:00.000Z"}
JSON

set +e
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work" \
  QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" \
  timeout -s TERM 6 "$root/usr/bin/ruvo" >"$work/ruvo.log" 2>&1
status=$?
set -e
# timeout's 124 means the program was still running when it was stopped.
[[ $status == 124 ]] || { cat "$work/ruvo.log" >&2; fail "the program ended with status $status"; }
grep -q -i 'error\|no se pudo' "$work/ruvo.log" && { cat "$work/ruvo.log" >&2; fail "the program reported an error"; }
# The run path $ORIGIN/../lib/ruvo names the folder through usr/bin.
grep -h -E "calling init: $root/usr/(bin/\.\./)?lib/ruvo/libonnxruntime\.so\.1$" "$work"/ld.* >/dev/null ||
  fail "ONNX Runtime was not loaded from $root/usr/lib/ruvo"
# In a real X window the task switcher finds the menu entry by WM_CLASS and
# shows the window's own icon.
cat >"$work/window.sh" <<'SH'
"$1" >"$2/xvfb-ruvo.log" 2>&1 &
program=$!
for _ in $(seq 50); do
  id=$(xwininfo -root -tree | awk '/"Ruvo": \("ruvo" "Ruvo"\)/ { print $1; exit }')
  [ -n "$id" ] && break
  sleep 0.2
done
[ -n "$id" ] && xprop -id "$id" WM_CLASS _NET_WM_ICON | head -c 300
kill "$program"
SH
props=$(env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_DATA_HOME="$data" XDG_RUNTIME_DIR="$work" \
  SDL_AUDIODRIVER=dummy xvfb-run -a sh "$work/window.sh" "$root/usr/bin/ruvo" "$work")
grep -q 'WM_CLASS(STRING) = "ruvo", "Ruvo"' <<<"$props" || fail "the window's WM_CLASS is not Ruvo: $props"
grep -q '_NET_WM_ICON(CARDINAL) = ' <<<"$props" || fail "the window has no icon: $props"
echo "check_package: $(basename "$deb") is complete and starts"
