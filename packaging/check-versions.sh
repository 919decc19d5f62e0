#!/usr/bin/env bash
# Checks that every place a release is named agrees: the version the
# program shows (--version), the newest release of the release notes
# (NEWS), the newest <release> of the AppStream metadata (with the same
# date), the package's version in CPack's configuration and the newest
# entry of the package's changelog.
#
#   packaging/check-versions.sh PROGRAM NEWS METAINFO CPACK_CONFIG CHANGELOG_GZ
set -euo pipefail

if [ $# -ne 5 ]; then
    echo "usage: $0 PROGRAM NEWS METAINFO CPACK_CONFIG CHANGELOG_GZ" >&2
    exit 2
fi
program="$1"
news="$2"
metainfo="$3"
cpack_config="$4"
changelog="$5"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

shown="$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$program" --version)"
version="${shown#Velmora }"
[ "$shown" != "$version" ] || fail "--version shows \"$shown\", not \"Velmora VERSION\""

heading="$(grep -Em1 '^Velmora [0-9][0-9.]* \([0-9]{4}-[0-9]{2}-[0-9]{2}\)$' "$news" || true)"
news_version="$(sed -E 's/^Velmora ([^ ]*) .*/\1/' <<<"$heading")"
news_date="$(sed -E 's/.*\((.*)\)$/\1/' <<<"$heading")"
[ "$news_version" = "$version" ] || fail "NEWS's newest release is \"$news_version\", the program's $version"

release="$(grep -Em1 '<release ' "$metainfo" || true)"
meta_version="$(sed -nE 's/.*version="([^"]*)".*/\1/p' <<<"$release")"
meta_date="$(sed -nE 's/.*date="([^"]*)".*/\1/p' <<<"$release")"
[ "$meta_version" = "$version" ] || fail "the metadata's newest release is \"$meta_version\", the program's $version"
[ "$meta_date" = "$news_date" ] || fail "the metadata dates $meta_version $meta_date, NEWS $news_date"

package_version="$(sed -nE 's/^set\(CPACK_PACKAGE_VERSION "([^"]*)"\)$/\1/p' "$cpack_config")"
[ "$package_version" = "$version" ] || fail "the package's version is \"$package_version\", the program's $version"

entry="$(gzip -dc "$changelog" | head -n1)"
[ "$entry" = "velmora ($version) unstable; urgency=medium" ] \
    || fail "the package's changelog begins \"$entry\", not with $version"

if [ "$failures" -ne 0 ]; then
    exit 1
fi
echo "Version $version of $news_date everywhere: --version, NEWS, metadata, package, changelog."
