#!/bin/sh
# Installs the build into a temporary prefix and plays from there, as a packaged game would be:
# from another folder, headless, with only what the prefix holds.
#   install_test.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install failed"; }
app_id=org.motostunt.MotoStunt
for f in bin/motostunt share/motostunt/scenes/index.json "share/applications/$app_id.desktop" \
         "share/metainfo/$app_id.metainfo.xml" share/man/man6/motostunt.6 \
         "share/icons/hicolor/48x48/apps/$app_id.png" "share/icons/hicolor/256x256/apps/$app_id.png"; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done

desktop-file-validate "$prefix/share/applications/$app_id.desktop" || fail "desktop entry is not valid"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$app_id.metainfo.xml" || fail "metainfo is not valid"
man -l "$prefix/share/man/man6/motostunt.6" >/dev/null 2>&1 || [ ! -x "$(command -v man)" ] || fail "man page does not format"

mkdir -p "$work/elsewhere"
cd "$work/elsewhere"
"$prefix/bin/motostunt" --version | grep -q '^motostunt [0-9]' || fail "--version"
"$prefix/bin/motostunt" --data-dir "$work/data" scenario "$source/tests/scenarios/gameplay_level1_complete.json" \
  >"$work/report.json" || { cat "$work/report.json"; fail "the installed game failed a scenario"; }
"$prefix/bin/motostunt" --data-dir "$work/data" --headless --frames 3 || fail "the installed game does not start"
[ -s "$work/data/motostunt.log" ] || fail "no log file written"

# A binary copied out of its prefix finds the content it is pointed at.
mkdir -p "$work/bare"
cp "$prefix/bin/motostunt" "$work/bare/"
MOTOSTUNT_CONTENT_DIR="$prefix/share/motostunt" "$work/bare/motostunt" --data-dir "$work/data" --headless --frames 3 \
  || fail "a moved binary does not find the content named by MOTOSTUNT_CONTENT_DIR"

# A prefix that cannot be written is reported, not taken for a success.
touch "$work/not-a-folder"
if cmake --install "$build" --prefix "$work/not-a-folder/prefix" >"$work/bad.log" 2>&1; then
  fail "an install into an unwritable prefix reported success"
fi
echo "install test: ok"
