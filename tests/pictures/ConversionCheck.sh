#!/bin/sh
# A screen dump with known pixels, in each byte order an X server writes,
# goes through the guides' converter and must come out with the same colours.
#   ConversionCheck.sh <converter> <scratch folder>
set -eu
converter="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"

# One big-endian 32-bit word.
word() {
  printf "\\$(printf %03o $(( ($1 >> 24) & 255 )))\\$(printf %03o $(( ($1 >> 16) & 255 )))"
  printf "\\$(printf %03o $(( ($1 >> 8) & 255 )))\\$(printf %03o $(( $1 & 255 )))"
}
# One pixel in the dump's byte order (0 least significant byte first).
pixel() {
  if [ "$1" -eq 0 ]; then
    printf "\\$(printf %03o $(( $2 & 255 )))\\$(printf %03o $(( ($2 >> 8) & 255 )))"
    printf "\\$(printf %03o $(( ($2 >> 16) & 255 )))\\000"
  else
    word "$2"
  fi
}

# 2 x 2 pixels, TrueColor, 24 bits deep in 32-bit pixels, masks 0xFF0000, 0xFF00, 0xFF.
for order in 0 1; do
  dump="$work/screen$order.xwd"
  {
    for value in 104 7 2 24 2 2 0 "$order" 32 "$order" 32 32 8 4 16711680 65280 255 8 256 0 2 2 0 0 0; do
      word "$value"
    done
    printf 'qel\000'
    for value in 1193046 16711680 65280 255; do pixel "$order" "$value"; done
  } >"$dump"
  "$converter" "$dump" "$work/picture$order.png"
  got="$(convert "$work/picture$order.png" -depth 8 txt:- | sed -n 's/^\([0-9]*,[0-9]*\): ([^)]*) *\(#[0-9A-F]\{6\}\).*/\1 \2/p' | tr '\n' ' ')"
  want="0,0 #123456 1,0 #FF0000 0,1 #00FF00 1,1 #0000FF "
  if [ "$got" != "$want" ]; then
    echo "byte order $order: the picture holds $got, not $want" >&2
    exit 1
  fi
done
rm -rf "$work"
