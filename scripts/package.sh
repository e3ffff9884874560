#!/usr/bin/env bash
# `make package`: the Debian package of an already built tree, checked by lintian (an error fails).
#   scripts/package.sh [BUILD_DIR] [--smoke]
# --smoke then unpacks the package into a temporary folder and runs the programs it holds from
# there: `hestal-cli --version` must name the package's version, and `hestal --screenshot` on a
# fresh data folder must write a PNG. Prints the package's path last.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=build
SMOKE=0
for arg in "$@"; do
  case $arg in
    --smoke) SMOKE=1 ;;
    *) BUILD_DIR=$arg ;;
  esac
done
[[ -f "$BUILD_DIR/CPackConfig.cmake" ]] || { echo "package: $BUILD_DIR is not configured" >&2; exit 1; }

rm -f "$BUILD_DIR"/package/*.deb
(cd "$BUILD_DIR" && cpack --config CPackConfig.cmake -G DEB)
debs=("$BUILD_DIR"/package/*.deb)
[[ ${#debs[@]} -eq 1 && -f ${debs[0]} ]] || { echo "package: expected one .deb in $BUILD_DIR/package" >&2; exit 1; }
deb=${debs[0]}
dpkg-deb --field "$deb" Package Version Depends Recommends

# Errors fail; warnings are printed (the README lists the ones left and why).
lintian --fail-on error "$deb"

if [[ $SMOKE -eq 1 ]]; then
  tree=$(mktemp -d)
  trap 'rm -rf "$tree"' EXIT
  dpkg-deb -x "$deb" "$tree/root"
  version=$(dpkg-deb -f "$deb" Version)
  name=$(dpkg-deb -f "$deb" Package)
  said=$("$tree/root/usr/bin/hestal-cli" --version)
  echo "package: hestal-cli --version: $said"
  [[ $said == *"$name"*"$version"* ]] || { echo "package: expected $name $version" >&2; exit 1; }
  QT_QPA_PLATFORM=offscreen "$tree/root/usr/bin/hestal" --data-dir "$tree/data" \
    --screenshot /dashboard --out "$tree/dashboard.png"
  [[ $(head -c 4 "$tree/dashboard.png" | od -An -c | tr -d ' ') == '211PNG' ]] \
    || { echo "package: hestal --screenshot wrote no PNG" >&2; exit 1; }
  echo "package: hestal --screenshot /dashboard wrote $(stat -c %s "$tree/dashboard.png") bytes"
fi
echo "$deb"
