#!/usr/bin/env bash
# Builds the Debian package from a build folder with CPack, into a scratch
# folder, and checks its control fields, its contents and, where lintian is
# installed, that lintian finds no error. The program inside must run.
#   package_deb.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# For a Makefile build, cpack would first make the "preinstall" target: a
# build of whatever is out of date, in the build tree, under the binaries
# other tests are running. Named as a generator without that step, it
# packages the build as it is.
cpack -G DEB -B "$tmp" -D CPACK_CMAKE_GENERATOR=Ninja --config "$build/CPackConfig.cmake" \
  >"$tmp/cpack.log" 2>&1 ||
  fail "cpack: $(tail -n 20 "$tmp/cpack.log")"
deb=$tmp/veldrune_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb; cpack made: $(ls "$tmp")"
field() { dpkg-deb -f "$deb" "$1"; }

[ "$(field Package)" = veldrune ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ "$(field Section)" = science ] || fail "Section: $(field Section)"
[ "$(field Recommends)" = ffmpeg ] || fail "Recommends: $(field Recommends)"
[ "$(dpkg-deb -f "$deb" Description | head -n1)" = "real-time cloth simulator" ] ||
  fail "Description: $(field Description)"
[ "$(field Description | wc -l)" -gt 2 ] || fail "no long description"
# Every library the program links, each with a version from dpkg-shlibdeps.
depends=$(field Depends)
# A file dialog program, one or the other.
grep -qE '(^|, )zenity \| kdialog(,|$)' <<<"$depends" || fail "Depends without 'zenity | kdialog': $depends"
names=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/ .*//')
for package in libc6 libstdc++6 libglut3.12 libsoil1 libglu1-mesa libfreetype6 libfontconfig1 \
    libharfbuzz0b; do
  grep -qxF "$package" <<<"$names" || fail "Depends lacks $package: $depends"
done
[[ "$depends" == *"libglut3.12 (>= "[0-9]* ]] || fail "Depends has no version for libglut: $depends"

dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$tmp/contents"
for path in ./usr/bin/veldrune ./usr/share/veldrune/20-carpet-texture.jpg \
    ./usr/share/applications/veldrune.desktop ./usr/share/man/man1/veldrune.1.gz \
    ./usr/share/doc/veldrune/copyright ./usr/share/doc/veldrune/changelog.gz \
    ./usr/share/metainfo/org.example.veldrune.metainfo.xml \
    ./usr/share/icons/hicolor/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/veldrune.png; do
  grep -qx -- "$path" "$tmp/contents" || fail "the package lacks $path"
done
outside=$(grep -v -e '^\./usr/' -e '^\./$' "$tmp/contents" || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

# The unpacked program: stripped, and it finds its texture in the package's
# data folder (shown by --version only running; the lookup is checked by the
# install test).
dpkg-deb -x "$deb" "$tmp/root"
! readelf -S "$tmp/root/usr/bin/veldrune" | grep -q '\.symtab' || fail "the program is not stripped"
[ "$(env -u DISPLAY "$tmp/root/usr/bin/veldrune" --version)" = "veldrune $version" ] ||
  fail "the packaged program's --version"
desktop-file-validate "$tmp/root/usr/share/applications/veldrune.desktop" || fail "desktop entry"
# What software centres read, for this version.
metainfo=$tmp/root/usr/share/metainfo/org.example.veldrune.metainfo.xml
appstreamcli validate-tree --no-net "$tmp/root" >"$tmp/appstream.log" 2>&1 ||
  fail "appstreamcli: $(cat "$tmp/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo names no release $version"

if command -v lintian >/dev/null; then
  lintian "$deb" >"$tmp/lintian" 2>&1 || true
  ! grep -q '^E:' "$tmp/lintian" || fail "lintian: $(grep '^E:' "$tmp/lintian")"
  grep '^[WI]:' "$tmp/lintian" || true
else
  echo "lintian is not installed; skipped"
fi
echo "PASS ($(stat -c %s "$deb") bytes; Depends: $depends)"
