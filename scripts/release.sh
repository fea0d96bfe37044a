#!/usr/bin/env bash
# Makes a release: builds the Windows programs with the version in VERSION from scratch, the
# installer, and the signed update that the product web server serves under "/update/".
#
#   scripts/release.sh PRIVATE_KEY.pem [OUT]      (or the key's path in NIMBO_RELEASE_KEY)
#
# OUT (default build/release-<version>) must be new or empty. It receives
#   NimboSetup-<version>.exe            the installer
#   update/gengxin.xml, update/tarn.exe  the content of the server's "/update/" folder, the entry
#                                       signed as a whole (name, version, size, SHA-256)
#   SHA256SUMS
# The key stays where it is: only openssl reads it, nothing copies or prints it. The build runs in
# a fresh temporary folder; NIMBO_RELEASE_BUILD names a build root to reuse instead (for tests).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
usage() { sed -n '2,13p' "$0" >&2; exit 2; }

key=${1:-${NIMBO_RELEASE_KEY:-}}
[ -n "$key" ] && [ $# -le 2 ] || usage
[ -f "$key" ] && [ -r "$key" ] || { echo "cannot read the private key: $key" >&2; exit 2; }
# The updater verifies ECDSA P-256; a key of another kind would sign updates nobody accepts.
openssl pkey -in "$key" -pubout 2>/dev/null | openssl pkey -pubin -noout -text 2>/dev/null | grep -q 'P-256' ||
  { echo "not an EC P-256 private key: $key" >&2; exit 2; }
key=$(cd "$(dirname "$key")" && pwd)/$(basename "$key")

version=$(head -n 1 "$here/../VERSION")
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "VERSION must be numbers separated by dots: '$version'" >&2; exit 2; }
out=${2:-$here/../build/release-$version}
if [ -e "$out" ] && [ -n "$(ls -A "$out")" ]; then
  echo "$out already holds files; give a new or empty folder" >&2
  exit 2
fi

if [ -n "${NIMBO_RELEASE_BUILD:-}" ]; then
  export NIMBO_BUILD=$NIMBO_RELEASE_BUILD
else
  NIMBO_BUILD=$(mktemp -d /tmp/nimbo-release.XXXXXX)
  export NIMBO_BUILD
  fresh_build=$NIMBO_BUILD
fi
source "$here/common.sh"
finish() {
  nimbo_cleanup
  if [ -n "${fresh_build:-}" ]; then rm -rf "$fresh_build"; fi
  rm -rf "$out.partial"
}
trap finish EXIT

nimbo_need_packages cmake ninja-build g++-mingw-w64-x86-64-posix nsis openssl
if [ -n "$(git -C "$here/.." status --porcelain 2>/dev/null)" ]; then
  echo "warning: the working tree has changes that are not committed; they are part of this release" >&2
fi
NIMBO_UPDATE_PUBLIC_KEY=$(/usr/bin/python3 "$here/update-key.py" public "$key")
export NIMBO_UPDATE_PUBLIC_KEY
nimbo_build_windows tarn update installer

setup="$NIMBO_BUILD/win/NimboSetup-$version.exe"
# A reused build keeps the version it was configured with; it must be this one.
[ -f "$setup" ] || { echo "the build made no $(basename "$setup"): its version is not $version" >&2; exit 1; }

rm -rf "$out.partial"
mkdir -p "$out.partial"
cp "$setup" "$out.partial/"
bash "$here/publish-update.sh" "$NIMBO_BUILD/win/bin/tarn.exe" "$version" "$key" "$out.partial/update" >/dev/null
(cd "$out.partial" && sha256sum "NimboSetup-$version.exe" update/gengxin.xml update/tarn.exe >SHA256SUMS)
mkdir -p "$out"
mv "$out.partial"/* "$out/"
echo "release $version from $(git -C "$here/.." describe --always --dirty 2>/dev/null || echo 'an unversioned tree') in $out:"
(cd "$out" && cat SHA256SUMS)
