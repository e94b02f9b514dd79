#!/usr/bin/env bash
# Builds the Debian package of the tool from the release build: build/release/korvan_<version>_<arch>.deb
# (installs the Debian packages the build needs first).
#
# Usage: bash scripts/package-linux.sh [--check]
#   --check   also checks the package as the test command does: lintian reports no error,
#             the AppStream file and the desktop entry validate, and the tool, unpacked into a
#             throw-away root, starts offscreen over the simulated gateway and shows its window;
#             then builds the Debian source package and, from it, with dpkg-buildpackage, the
#             same binary package (build/release/debian), and runs lintian on both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
fail() {
  echo "package-linux.sh: $*" >&2
  exit 1
}

check=0
case "${1:-}" in
  "") ;;
  --check) check=1 ;;
  *) echo "package-linux.sh: unknown option '$1' (use --check)" >&2; exit 2 ;;
esac

bash scripts/deps.sh core qt package
build=$root/build/release
# The same configuration as the normal build of scripts/test.sh, so the two share their objects.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# korvan-cli is part of every configured build (configuring fails without its libraries).
targets=(korvan korvan_hidraw korvan-cli)
[ "$check" -eq 1 ] && targets+=(korvan_startup_probe)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

rm -f "$build"/korvan_*.deb
(cd "$build" && cpack -G DEB -B "$build/cpack" >/dev/null)
mv "$build"/cpack/korvan_*.deb "$build"/
deb=$(ls "$build"/korvan_*.deb)
echo "Built $deb"
[ "$check" -eq 1 ] || exit 0

echo "=== lintian (pedantic) ==="
# Every tag fails the check, down to the pedantic ones, except this one: a package built outside a
# Debian source tree has no source package for lintian to compare with, and that is all it says.
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental \
  --suppress-tags unknown-field "$deb"

unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"

echo "=== JSON Schema of the JSON form ==="
schema=$unpacked/usr/share/korvan/korvan-configuration.schema.json
cmp "$schema" docs/korvan-configuration.schema.json || fail "the package does not hold the JSON Schema as $schema"

echo "=== AppStream and desktop entry ==="
# The AppStream id (KORVAN_APPSTREAM_ID) names both files.
metainfo=$(ls "$unpacked"/usr/share/metainfo/*.metainfo.xml)
appstream_id=$(basename "$metainfo" .metainfo.xml)
grep -q "<id>$appstream_id</id>" "$metainfo" || fail "the AppStream file's name and id differ"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" || fail "no licence in $metainfo"
# Pedantic: any remark at all fails.
remarks=$(appstreamcli validate --no-net --pedantic --no-color "$metainfo" 2>&1) || fail "$remarks"
# Except one: AppStream 1.0 replaced developer_name with <developer>, which the validator of
# AppStream 0.16 (Debian 12) does not know yet.
remarks=$(grep -v -x "I: $appstream_id:[0-9]*: unknown-tag developer" <<<"$remarks" || true)
! grep -qE '^[EWIP]: ' <<<"$remarks" || fail "appstreamcli: $remarks"
grep -q '<developer id=' "$metainfo" || fail "no <developer> in $metainfo"
# Every language of the tool, in the AppStream file and the desktop entry.
for lang in cs sk pl ro ru hu es; do
  grep -q "<summary xml:lang=\"$lang\">" "$metainfo" || fail "no $lang summary in $metainfo"
  grep -q "<p xml:lang=\"$lang\">" "$metainfo" || fail "no $lang description in $metainfo"
done
for address in bugtracker vcs-browser; do
  grep -q "<url type=\"$address\">https\?://" "$metainfo" || fail "no $address address in $metainfo"
done
grep -q '<release version=.*>$' "$metainfo" && grep -q '^ *<description>' <(sed -n '/<releases>/,/<\/releases>/p' "$metainfo") ||
  fail "the release entry has no description"
desktop=$unpacked/usr/share/applications/$appstream_id.desktop
[ -f "$desktop" ] || fail "no desktop entry $appstream_id.desktop"
desktop-file-validate "$desktop"
grep -qx "Exec=/usr/libexec/korvan/korvan-launcher %f" "$desktop" || fail "the desktop entry's Exec line"
for lang in cs sk pl ro ru hu es; do
  for key in GenericName Comment Keywords; do
    grep -q "^$key\[$lang\]=." "$desktop" || fail "the desktop entry has no $key[$lang]"
  done
done
grep -qx "MimeType=application/x-korvan-configuration;" "$desktop" || fail "the desktop entry claims no .gsm files"
grep -q "^License: GPL-3.0-or-later" "$unpacked/usr/share/doc/korvan/copyright" || fail "no licence in the copyright file"
version=$(sed -n 's/^project(korvan VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
grep -q "<release version=\"$version\"" "$metainfo"
case "$(basename "$deb")" in
  "korvan_${version}_"*) ;;
  *) echo "package name $(basename "$deb") lacks the version $version" >&2; exit 1 ;;
esac

echo "=== notices of the code the programs hold ==="
cmp "$unpacked/usr/share/doc/korvan/THIRD-PARTY" THIRD-PARTY || fail "the package lacks usr/share/doc/korvan/THIRD-PARTY"
for source in "usr/include/CLI/\*" "usr/include/nlohmann/\*"; do
  grep -q "^Files: $source" "$unpacked/usr/share/doc/korvan/copyright" || fail "the copyright file has no stanza for $source"
done

echo "=== the packaged udev rule and maintainer scripts ==="
test -f "$unpacked/usr/lib/udev/rules.d/70-korvan.rules"
control=$(mktemp -d -p "$unpacked")
dpkg -e "$deb" "$control"
grep -q "udevadm trigger" "$control/postinst"
grep -q "udevadm control --reload-rules" "$control/postrm"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt6widgets6" <<<"$depends" || fail "no dependency on Qt Widgets: $depends"
grep -q "libhidapi-hidraw0" <<<"$depends" || fail "no dependency on hidapi (of the USB back end module): $depends"

echo "=== the unpacked tool starts over the simulated gateway ==="
# The launcher of the desktop entry starts the unpacked tool in the XDG configuration folder of a
# fresh home folder: the default one, where it starts in the user's language (English here), then
# one that XDG_CONFIG_HOME names, holding a Russian language setting that the tool must read. The
# start-up probe (a Qt plugin of the benchmarks) reports the first window once it is shown and
# idle, and ends the tool.
sed "s|exec \"/usr/bin/korvan\"|exec \"$unpacked/usr/bin/korvan\"|" \
  "$unpacked/usr/libexec/korvan/korvan-launcher" > "$unpacked/launcher"
chmod +x "$unpacked/launcher"
probe_dir=$(dirname "$(dirname "$(find "$build/bench" -name 'libkorvan_startup_probe.so' | head -1)")")
for xdg in "" "$unpacked/home2/settings"; do
  home=$unpacked/home1
  title="Varnel EN"
  folder=$home/.config/korvan
  mkdir -p "$home"
  if [ -n "$xdg" ]; then
    home=$unpacked/home2
    title="Varnel RU"
    folder=$xdg/korvan
    mkdir -p "$folder"
    printf 'L\0A\0N\0G\0_\0R\0U\0S\0S\0I\0A\0N\0' > "$folder/korvan.ini"  # UTF-16LE
  fi
  output=$(cd / && env HOME="$home" XDG_CONFIG_HOME="$xdg" LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= \
    QT_QPA_PLATFORM=offscreen KORVAN_SIMULATOR=1 \
    QT_PLUGIN_PATH="$probe_dir" QT_QPA_GENERIC_PLUGINS=korvanstartupprobe:quit \
    timeout 120 "$unpacked/launcher" 2>&1) || { echo "$output"; echo "the unpacked tool failed" >&2; exit 1; }
  echo "$output"
  grep -q "^probe: shown and idle .*title \"$title\"" <<<"$output" || { echo "expected the title \"$title\"" >&2; exit 1; }
  test -d "$folder"
  extra=$(cd "$home" && find . -mindepth 1 | grep -v -x -e ./.config -e ./.config/korvan -e ./settings -e ./settings/korvan -e ./settings/korvan/korvan.ini || true)
  [ -z "$extra" ] || { echo "the tool wrote into the home folder: $extra" >&2; exit 1; }
done
echo "=== the command-line tool ==="
[ -x "$unpacked/usr/bin/korvan-cli" ] || fail "the package lacks usr/bin/korvan-cli"
"$unpacked/usr/bin/korvan-cli" --help >/dev/null || fail "the unpacked korvan-cli --help failed"
"$unpacked/usr/bin/korvan-cli" --version | grep -q '^korvan-cli ' || fail "the unpacked korvan-cli --version failed"
# The shell completions, where bash-completion, zsh and fish look for them.
for completion in bash-completion/completions/korvan-cli zsh/vendor-completions/_korvan-cli \
                  fish/vendor_completions.d/korvan-cli.fish; do
  [ -f "$unpacked/usr/share/$completion" ] || fail "the package lacks usr/share/$completion"
done
complaint=$(bash -c "source '$unpacked/usr/share/bash-completion/completions/korvan-cli'" 2>&1) &&
  [ -z "$complaint" ] || fail "bash cannot source the packaged completion: $complaint"

echo "=== a double-click on a .gsm file opens it in the tool ==="
# The desktop's own handling: the MIME and desktop databases are made from the package's files as
# the triggers of shared-mime-info and desktop-file-utils make them on installation, xdg-mime must
# name the tool's entry for the file type, and gio opens a file as a file manager's double-click
# does. The entry starts the unpacked launcher here; the probe writes what the window shows.
data=$unpacked/xdg-data
mkdir -p "$data"
cp -r "$unpacked/usr/share/mime" "$unpacked/usr/share/applications" "$data/"
sed -i "s|^Exec=/usr/libexec/korvan/korvan-launcher|Exec=$unpacked/launcher|" "$data/applications/$appstream_id.desktop"
update-mime-database "$data/mime"
update-desktop-database "$data/applications"
export_env=(env HOME="$unpacked/home3" XDG_DATA_HOME="$unpacked/home3/data" XDG_CONFIG_HOME="$unpacked/home3/config"
            XDG_DATA_DIRS="$data:/usr/share" XDG_CURRENT_DESKTOP=X-Generic)
mkdir -p "$unpacked/home3"
file_type=$("${export_env[@]}" gio info -a standard::content-type "$root/tests/fixtures/opened.gsm" |
           sed -n 's/.*standard::content-type: //p')
[ "$file_type" = application/x-korvan-configuration ] || fail "a .gsm file is of type '$file_type'"
handler=$("${export_env[@]}" xdg-mime query default application/x-korvan-configuration)
[ "$handler" = "$appstream_id.desktop" ] || fail "xdg-mime names '$handler' for .gsm files"
opened=$("${export_env[@]}" LC_ALL=C.UTF-8 LANG=C.UTF-8 LANGUAGE= QT_QPA_PLATFORM=offscreen KORVAN_SIMULATOR=1 \
  QT_PLUGIN_PATH="$probe_dir" QT_QPA_GENERIC_PLUGINS=korvanstartupprobe:texts \
  timeout 120 gio open "$root/tests/fixtures/opened.gsm" 2>&1)
echo "$opened"
grep -q '^probe: texts .*"420603111222"' <<<"$opened" || fail "the tool did not show the opened file"

echo "=== the USB back end is loaded only for real USB ==="
# Over the simulated gateway neither the back end module nor hidapi is loaded; without it the
# unpacked tool loads its module from lib/korvan (it then warns that no gateway is connected, and
# the probe ends it at that message).
loaded() { # simulator setting -> the libraries the dynamic loader opened
  (cd "$unpacked" && env HOME="$unpacked/home1" KORVAN_SIMULATOR="$1" LD_DEBUG=files QT_QPA_PLATFORM=offscreen \
    QT_PLUGIN_PATH="$probe_dir" QT_QPA_GENERIC_PLUGINS=korvanstartupprobe:quit \
    timeout 120 "$unpacked/usr/bin/korvan" 2>&1 | sed -n 's/.*file=\([^ ]*\) .*/\1/p' | sort -u)
}
with_simulator=$(loaded 1)
grep -q 'libQt6Widgets' <<<"$with_simulator" || fail "the tool did not start over the simulated gateway"
! grep -q -e 'korvan-hidraw' -e 'libhidapi' <<<"$with_simulator" || fail "hidapi was loaded over the simulated gateway"
without=$(loaded 0)
grep -q "^$unpacked/usr/bin/../lib/korvan/korvan-hidraw.so\$" <<<"$without" || fail "the USB back end module was not loaded: $without"
grep -q 'libhidapi-hidraw' <<<"$without" || fail "hidapi was not loaded for USB"
echo "over the simulator: no USB back end; for USB: $unpacked/usr/lib/korvan/korvan-hidraw.so and hidapi"

echo "=== the Debian source package ==="
# A distribution's build: the source package (an upstream tarball without debian/, and debian/),
# then `dpkg-buildpackage -b` in a copy of the tree, which must give the package cpack gave. It
# compiles through the same ccache (debhelper sets its own HOME for the build).
upstream=$(dpkg-parsechangelog -l debian/changelog -S Version)
[ "${upstream%-*}" = "$version" ] || fail "debian/changelog is at $upstream, the project at $version"
debian=$build/debian
rm -rf "$debian"
mkdir -p "$debian/korvan-$version"
tar --exclude=./build --exclude=./build-win --exclude=./.git -cf - . | tar -xf - -C "$debian/korvan-$version"
(cd "$debian" && tar --exclude="korvan-$version/debian" --owner=0 --group=0 --sort=name \
   -czf "korvan_$version.orig.tar.gz" "korvan-$version")
(cd "$debian" && dpkg-source -b "korvan-$version" >/dev/null)
cache=()
command -v ccache >/dev/null && cache=(CCACHE_DIR="$(ccache -k cache_dir)")
started=$(date +%s)
(cd "$debian/korvan-$version" &&
  env "${cache[@]}" DEB_BUILD_OPTIONS="parallel=$(nproc)" dpkg-buildpackage -us -uc -b >"$debian/build.log" 2>&1) ||
  { tail -40 "$debian/build.log"; fail "dpkg-buildpackage failed (the whole log: $debian/build.log)"; }
echo "dpkg-buildpackage -us -uc -b took $(( $(date +%s) - started )) s"
built=$debian/korvan_${upstream}_$(dpkg --print-architecture).deb
[ -f "$built" ] || fail "dpkg-buildpackage made no $(basename "$built")"
# The same files, but for the changelog: debian/changelog is installed as changelog.Debian.gz.
files() { dpkg-deb -c "$1" | awk '{print $6}' | grep -vx './' | sed 's|/changelog\(\.Debian\)\?\.gz$|/changelog.gz|' | sort; }
difference=$(diff <(files "$deb") <(files "$built")) || fail "the two packages hold different files: $difference"
for field in Package Architecture Maintainer Depends Recommends Section Priority Homepage Description; do
  [ "$(dpkg-deb -f "$deb" "$field")" = "$(dpkg-deb -f "$built" "$field")" ] ||
    fail "the packages' $field differ: '$(dpkg-deb -f "$deb" "$field")' and '$(dpkg-deb -f "$built" "$field")'"
done
echo "$(basename "$built") holds what $(basename "$deb") holds"
# The package is not in Debian: its first changelog entry closes no ITP bug.
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental \
  --suppress-tags initial-upload-closes-no-bugs "$debian/korvan_$upstream.dsc" "$built"

echo "Linux package checks passed."
