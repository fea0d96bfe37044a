#!/bin/sh
# delay_import_lib.sh NM DLLTOOL IMPORT_LIB DLL OUT: writes OUT, a delay-import library for DLL
# with every function that IMPORT_LIB (the toolchain's ordinary import library) imports.
set -e
nm=$1 dlltool=$2 implib=$3 dll=$4 out=$5
def="$out.def"
{
  echo "LIBRARY $dll"
  echo "EXPORTS"
  # An import stub defines the function (T) and its address slot (I __imp_); anything else in the
  # archive is not an export.
  "$nm" "$implib" | awk '$2 == "T" { t[$3] = 1 } $2 == "I" && $3 ~ /^__imp_/ { i[substr($3, 7)] = 1 }
    END { for (n in t) if (n in i) print n }' | LC_ALL=C sort
} >"$def"
"$dlltool" -d "$def" -D "$dll" -y "$out"
