#!/usr/bin/env bash
# Installs the built program into a temporary prefix as `cmake --install`
# does, then asks what a desktop makes of it: every file is in its place,
# the entry and the file type are valid, the sample plan has the program's
# file type and that type opens with the program's entry, both as a desktop
# without a session of its own asks (xdg-mime's generic way, through
# shared-mime-info) and as GNOME asks (gio); the manual page renders without
# warnings. Nothing is built: the install takes what the build made.
# Usage: check-install.sh <build folder> <source folder>
set -euo pipefail
build=$1
source=$2
. "$source/tests/packaging/expected-files.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/orv-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$work/usr
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
diff <(expected_files "$source") <(echo "$actual") || fail "the installed files differ from the list (< expected, > installed)"

desktop-file-validate "$prefix/share/applications/orv.desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/org.example.orv.metainfo.xml" || fail "appstreamcli validate"

update-mime-database "$prefix/share/mime" >"$work/mime.log" 2>&1 || { cat "$work/mime.log"; fail "update-mime-database"; }
update-desktop-database "$prefix/share/applications" || fail "update-desktop-database"
mkdir -p "$work/home"
export HOME=$work/home XDG_DATA_HOME=$work/home/.local/share XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_DIRS=$prefix/share:/usr/share
sample=$prefix/share/orv/examples/workshop.orv
for desktop in none GNOME; do
    if [ $desktop = none ]; then run=(env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION); else run=(env XDG_CURRENT_DESKTOP=$desktop); fi
    type=$("${run[@]}" xdg-mime query filetype "$sample")
    [ "$type" = application/x-orv-plan ] || fail "desktop $desktop: the sample plan is of type '$type'"
    default=$("${run[@]}" xdg-mime query default application/x-orv-plan)
    [ "$default" = orv.desktop ] || fail "desktop $desktop: the plan's type opens with '$default'"
done

page=$prefix/share/man/man1/orv.1.gz
warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
rendered=$(MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS FILES ENVIRONMENT SIGNALS; do
    grep -q "^$section\$" <<<"$rendered" || fail "the manual page has no section $section"
done
echo "install: $(wc -l <<<"$actual") files in place, file type and entry found, manual page clean"
