#!/usr/bin/env bash
# Publishes a program file for the updater: writes FILE (as NAME) and its signed "gengxin.xml"
# into OUT, the folder the product web server serves as "/update/".
#
#   scripts/publish-update.sh FILE VERSION PRIVATE_KEY.pem OUT [NAME]
#
# The private key stays outside the repository; the updater holds the matching public key
# (scripts/update-key.py public KEY.pem gives the value for -DNIMBO_UPDATE_PUBLIC_KEY).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if [ $# -lt 4 ] || [ $# -gt 5 ]; then
  sed -n '2,8p' "$0" >&2
  exit 2
fi
file=$1 version=$2 key=$3 out=$4 name=${5:-tarn.exe}
[[ "$version" =~ ^[A-Za-z0-9._-]+$ ]] || { echo "version must be letters, digits, '.', '_' or '-'" >&2; exit 2; }
[[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] || { echo "name must be a plain file name" >&2; exit 2; }
[ -f "$file" ] || { echo "no such file: $file" >&2; exit 2; }
mkdir -p "$out"
cp "$file" "$out/$name.new" && mv "$out/$name.new" "$out/$name"
size=$(stat -c %s "$out/$name")
sig=$(/usr/bin/python3 "$here/update-key.py" sign "$key" "$out/$name")
printf '<?xml version="1.0" encoding="gb2312"?><update><file Ver="%s" Name="%s" Size="%s" Sig="%s"/></update>' \
  "$version" "$name" "$size" "$sig" > "$out/gengxin.xml.new"
mv "$out/gengxin.xml.new" "$out/gengxin.xml"
echo "published $name $version ($size bytes) in $out"
