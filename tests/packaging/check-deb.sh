#!/usr/bin/env bash
# Makes the Debian package from the build as the README says (cpack -G DEB)
# into a temporary folder, and checks it: it holds every file an install
# puts in place (under /usr) and nothing else, its dependencies come from
# the libraries the program links, and its binary carries no debugging
# information. Nothing is built: the package takes what the build made.
# Usage: check-deb.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
. "$source/tests/packaging/expected-files.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-deb.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; fail "cpack"; }
debs=("$work"/orv_*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || fail "no package orv_*.deb made"
deb=${debs[0]}

files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)
diff <(expected_files "$source") <(echo "$files") || fail "the package's files differ from the list (< expected, > packaged)"

[ "$(dpkg-deb -f "$deb" Package)" = orv ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
# The package names alone, one a line; a library's package may carry its
# soname's number (libxlsxwriter4).
names=$(sed 's/ ([^)]*)//g; s/, /\n/g' <<<"$depends")
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6printsupport6 \
               libqt6charts6 libjpeg62-turbo libzip4 libxlsxwriter; do
    awk -v library="$library" '$0 == library || index($0, library) == 1 && substr($0, length(library) + 1) ~ /^[0-9]+$/ { found = 1 }
        END { exit !found }' <<<"$names" || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
binary=$work/root/usr/bin/orv
[ -x "$binary" ] || fail "no executable /usr/bin/orv"
if readelf -S "$binary" | grep -q '\.debug_'; then fail "the packaged binary carries debugging information"; fi
echo "package: $(basename "$deb"), $(wc -l <<<"$files") files, $(du -k "$deb" | cut -f1) KiB; Depends: $depends"
