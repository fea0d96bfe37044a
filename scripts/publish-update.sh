#!/usr/bin/env bash
# Publishes a program file for the updater: writes FILE (as NAME) and its signed "gengxin.xml"
# into OUT, the folder the product web server serves as "/update/". The updater installs only a
# VERSION (dotted numbers) newer than the installed tarn.exe's own version resource, so FILE's
# version resource should say VERSION too.
#
#   scripts/publish-update.sh FILE VERSION PRIVATE_KEY.pem OUT [NAME]
#
# The private key stays outside the repository; the updater holds the matching public key
# (scripts/update-key.py public KEY.pem gives the value for -DNIMBO_UPDATE_PUBLIC_KEY).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 4 ] || [ $# -gt 5 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
file=$1 version=$2 key=$3 out=$4 name=${5:-tarn.exe}
[[ "$version" =~ ^[0-9]+(\.[0-9]+){0,3}$ ]] || { echo "version must be one to four numbers separated by dots" >&2; exit 2; }
[[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || { echo "name must be a plain file name" >&2; exit 2; }
[ -f "$file" ] || { echo "no such file: $file" >&2; exit 2; }
mkdir -p "$out"
cp "$file" "$out/$name.new" && mv "$out/$name.new" "$out/$name"
# The signature covers the whole entry (name, version, size, SHA-256), so none of them can be
# changed or replayed under another one.
size='' sha256='' sig=''
while IFS='=' read -r field value; do
  case "$field" in size) size=$value ;; sha256) sha256=$value ;; sig) sig=$value ;; esac
done < <(/usr/bin/python3 "$here/update-key.py" entry "$key" "$name" "$version" "$out/$name")
[ -n "$size" ] && [ -n "$sha256" ] && [ -n "$sig" ] || { echo "signing failed" >&2; exit 1; }
printf '<?xml version="1.0" encoding="gb2312"?><update><file Ver="%s" Name="%s" Size="%s" Sha256="%s" Sig="%s"/></update>' \
  "$version" "$name" "$size" "$sha256" "$sig" > "$out/gengxin.xml.new"
mv "$out/gengxin.xml.new" "$out/gengxin.xml"
echo "published $name $version ($size bytes) in $out"
