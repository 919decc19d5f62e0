#!/usr/bin/env bash
# Builds the Debian package of a build folder with CPack and checks it: the
# control fields, the exact file list, and that the program unpacked into a
# temporary folder answers its command line, starts and can load its record
# and statistics modules, and that the secret-store module is complete.
#
#   packaging/check-package.sh BUILD_DIR APPLICATION_ID VERSION MODULE KEYCHAIN_MODULE RECORD_MODULE
#
# MODULE, KEYCHAIN_MODULE and RECORD_MODULE are the statistics, secret-store
# and record modules' paths under the installation prefix, e.g.
# lib/velmora/statistics.so.
#
# Exits 77 (skipped) when the Debian packaging tools are not installed.
set -euo pipefail

if [ $# -ne 6 ]; then
    echo "usage: $0 BUILD_DIR APPLICATION_ID VERSION MODULE KEYCHAIN_MODULE RECORD_MODULE" >&2
    exit 2
fi
build="$(cd "$1" && pwd)"
id="$2"
version="$3"
module="$4"
keychain_module="$5"
record_module="$6"
here="$(cd "$(dirname "$0")" && pwd)"

# shellcheck source=SCRIPTDIR/package-for-check.sh
. "$here/package-for-check.sh"
need_tools "package check" cpack dpkg-deb dpkg-shlibdeps file
make_work_folder

echo "== Refused where its tools are missing"
# A PATH with cpack and the basic commands but neither dpkg-shlibdeps nor
# file: cpack must stop with a message naming them, and make no package.
mkdir -p "$work/bare-bin" "$work/refused"
for tool in cpack sh dpkg dpkg-deb; do
    ln -s "$(command -v "$tool")" "$work/bare-bin/$tool"
done
if PATH="$work/bare-bin" cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/refused" \
    >"$work/refused.log" 2>&1; then
    cat "$work/refused.log" >&2
    echo "FAIL: cpack made a package without dpkg-shlibdeps and file" >&2
    exit 1
fi
if ! grep -q "needs dpkg-shlibdeps and file" "$work/refused.log"; then
    cat "$work/refused.log" >&2
    echo "FAIL: cpack's refusal does not name the missing tools" >&2
    exit 1
fi
if compgen -G "$work/refused/*.deb" >/dev/null; then
    echo "FAIL: a package was left behind by the refused run" >&2
    exit 1
fi
echo "refused, naming dpkg-shlibdeps and file"

echo "== Building the package"
make_package "$build" "$work/out"
deb="$work/out/velmora_${version}_$(dpkg --print-architecture).deb"
if [ ! -f "$deb" ]; then
    echo "FAIL: cpack made no $deb; it made:" >&2
    ls "$work/out" >&2
    exit 1
fi

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

echo "== Control fields"
dpkg-deb --field "$deb" Package Version Section Depends | tee "$work/control"
[ "$(dpkg-deb --field "$deb" Package)" = velmora ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "version"
depends="$(dpkg-deb --field "$deb" Depends)"
# libqt6widgets6 and libc6 come from the binary, libqt6charts6 from the
# statistics module, libqt6keychain1 (the player's password in the desktop's
# secret store) from the secret-store module (shlibdeps); the rest, libpq5 among them (SCRAM verifiers
# of the players' passwords), are loaded at run time, where the linker cannot
# see them.
for needed in libc6 libqt6widgets6 libqt6charts6 libpq5 libqt6keychain1 qt6-qpa-plugins \
    libqt6sql6-sqlite libqt6sql6-psql \
    fonts-liberation2 fonts-unfonts-core fonts-urw-base35 fonts-dejavu-core qt6-translations-l10n; do
    if ! grep -Eq "(^|, )$needed( |,|$)" <<<"$depends"; then
        fail "Depends lacks $needed"
    fi
done

echo "== Maintainer scripts"
# The package needs none: its private modules need no ldconfig.
dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -v '^$' | sort >"$work/control-files"
if ! diff -u <(printf '%s\n' control md5sums) "$work/control-files"; then
    fail "the package's control archive holds more than control and md5sums"
fi

echo "== File list"
# Every regular file of the package; directories are implied by them.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort >"$work/files"
sort >"$work/expected" <<EOF_FILES
./usr/bin/velmora
./usr/$module
./usr/$keychain_module
./usr/$record_module
./usr/share/applications/$id.desktop
./usr/share/doc/velmora/changelog.gz
./usr/share/doc/velmora/copyright
./usr/share/icons/hicolor/scalable/apps/$id.svg
./usr/share/man/man1/velmora.1.gz
./usr/share/metainfo/$id.metainfo.xml
EOF_FILES
if ! diff -u "$work/expected" "$work/files"; then
    fail "the package's files differ from the expected list (- missing, + unexpected)"
fi

echo "== The unpacked program"
dpkg-deb --extract "$deb" "$work/root"
"$here/check-program.sh" "$work/root/usr/bin/velmora" "$version" || fail "the unpacked program"
"$here/check-manual.sh" "$work/root/usr/bin/velmora" "$work/root/usr/share/man/man1/velmora.1.gz" \
    || fail "the unpacked manual page"
"$here/check-module.sh" "$work/root/usr/bin/velmora" "$work/root/usr/$record_module" \
    velmora_record_entry || fail "the unpacked record module"
"$here/check-module.sh" "$work/root/usr/bin/velmora" "$work/root/usr/$module" \
    velmora_create_statistics_window "$work/root/usr/$record_module" \
    || fail "the unpacked statistics module"
# Qt SQL is loaded with the record module, when a database is first needed.
if readelf -d "$work/root/usr/bin/velmora" | grep -q "NEEDED.*libQt6Sql"; then
    fail "the program links Qt SQL itself"
fi
# The secret-store module needs nothing of the program: its libraries
# resolve every symbol, and it exports what the program looks up.
if ldd -r "$work/root/usr/$keychain_module" 2>&1 | grep -E "not found|undefined symbol"; then
    fail "the unpacked secret-store module does not link"
fi
for entry in velmora_read_secret velmora_write_secret; do
    nm -D --defined-only "$work/root/usr/$keychain_module" | grep -q " T $entry\$" \
        || fail "the unpacked secret-store module does not export $entry"
done
# QtKeychain is loaded with that module, when a secret is first needed.
if readelf -d "$work/root/usr/bin/velmora" | grep -q "NEEDED.*libqt6keychain"; then
    fail "the program links QtKeychain itself"
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures package check(s) failed" >&2
    exit 1
fi
echo "The package $(basename "$deb") is complete and its program starts."
