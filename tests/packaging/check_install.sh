#!/usr/bin/env bash
# Installs the built program into a temporary prefix, checks the files' places,
# validates the desktop entry and the AppStream metainfo, then builds the Debian
# package from the same build folder (no second build) and reads its control
# fields. Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/kordane-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "cmake --install"; }

metainfo=share/metainfo/org.kordane.Kordane.metainfo.xml
expected=(
  bin/kordane
  libexec/kordane/kordane-viewer
  share/man/man1/kordane.1.gz
  share/applications/kordane.desktop
  share/mime/packages/kordane.xml
  "$metainfo"
  share/icons/hicolor/scalable/apps/kordane.svg
)
sizes=(16 22 24 32 48 64 128 256)
for s in "${sizes[@]}"; do expected+=("share/icons/hicolor/${s}x${s}/apps/kordane.png"); done
for f in "${expected[@]}"; do [ -f "$prefix/$f" ] || fail "not installed: $f"; done
# Nothing else: no test programs, libraries or headers.
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | sort)
wanted=$(printf '%s\n' "${expected[@]}" | sort)
[ "$installed" = "$wanted" ] || fail "installed files differ: $(diff <(echo "$wanted") <(echo "$installed") | tr '\n' ' ')"
[ -x "$prefix/bin/kordane" ] || fail "bin/kordane is not executable"
[ -x "$prefix/libexec/kordane/kordane-viewer" ] || fail "libexec/kordane/kordane-viewer is not executable"

# Each PNG is the size its folder says (width and height from the IHDR chunk).
for s in "${sizes[@]}"; do
  png="$prefix/share/icons/hicolor/${s}x${s}/apps/kordane.png"
  read -r w h < <(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
  [ "$w" = "$s" ] && [ "$h" = "$s" ] || fail "$png is ${w}x${h}"
done

desktop-file-validate "$prefix/share/applications/kordane.desktop" || fail "desktop-file-validate"
grep -qx 'MimeType=text/csv;text/tab-separated-values;text/plain;application/x-npy;application/x-hdf;' "$prefix/share/applications/kordane.desktop" ||
  fail "desktop entry lacks the MIME types"
appstreamcli validate --no-net "$prefix/$metainfo" >"$work/appstream.log" 2>&1 || { cat "$work/appstream.log" >&2; fail "appstreamcli validate"; }
zcat "$prefix/share/man/man1/kordane.1.gz" | groff -man -ww -z -Tutf8 2>"$work/groff.log" || fail "groff"
[ ! -s "$work/groff.log" ] || { cat "$work/groff.log" >&2; fail "manual page warnings"; }

# The installed program answers without a display.
version=$(env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY "$prefix/bin/kordane" --version)
[[ "$version" =~ ^kordane\ [0-9]+\.[0-9]+ ]] || fail "installed kordane --version said: $version"

# The Debian package, staged and written under the temporary folder.
(cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; fail "cpack -G DEB"; }
debs=("$work"/deb/kordane_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single kordane_*.deb: ${debs[*]}"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Package)" = kordane ] || fail "Package field"
[[ "$(dpkg-deb -f "$deb" Version)" = "${version#kordane }" ]] || fail "Version field $(dpkg-deb -f "$deb" Version) is not ${version#kordane }"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture field"
depends=$(dpkg-deb -f "$deb" Depends)
has_dep() { [[ ", $depends," == *", $1 "* || ", $depends," == *", $1,"* || ", $depends," == *" $1 |"* ]]; }
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6openglwidgets6 libqt6dbus6 libglu1-mesa libc6; do
  has_dep "$lib" || fail "Depends lacks $lib: $depends"
done
# HDF5, which the program loads when a file needs it rather than links.
[[ "$depends" == *libhdf5-* ]] || fail "Depends names no HDF5 library: $depends"
# OpenGL itself: GLVND's libOpenGL (libopengl0), or libGL (libgl1) where the program links that.
has_dep libopengl0 || has_dep libgl1 || fail "Depends names no OpenGL library: $depends"
contents=$(dpkg-deb -c "$deb")
for f in usr/bin/kordane usr/libexec/kordane/kordane-viewer usr/share/applications/kordane.desktop usr/share/man/man1/kordane.1.gz "usr/$metainfo" \
  usr/share/icons/hicolor/scalable/apps/kordane.svg usr/share/icons/hicolor/48x48/apps/kordane.png; do
  grep -q " \./$f\$" <<<"$contents" || fail "package lacks /$f"
done
echo "installed and packaged: $(basename "$deb"); Depends: $depends"
