#!/usr/bin/env bash
# Draws the program's icon: a shopping bag with a quill on a teal tile, as SVG and in the hicolor sizes.
#   packaging/draw-icon.sh <icons folder (…/share/icons/hicolor)> <icon name>
set -euo pipefail
root=${1:?usage: draw-icon.sh <hicolor folder> <name>}
name=${2:?usage: draw-icon.sh <hicolor folder> <name>}
mkdir -p "$root/scalable/apps"
svg="$root/scalable/apps/$name.svg"
cat >"$svg" <<'SVG'
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <rect x="8" y="8" width="240" height="240" rx="48" fill="#17877b"/>
  <path d="M92 92 v-14 a36 36 0 0 1 72 0 v14" fill="none" stroke="#f4f1e6" stroke-width="12" stroke-linecap="round"/>
  <path d="M58 92 h140 l-12 122 a10 10 0 0 1 -10 9 h-96 a10 10 0 0 1 -10 -9 z" fill="#f4f1e6"/>
  <path d="M176 120 c-34 10 -62 42 -74 84 l10 4 c14 -40 38 -68 64 -88 z" fill="#e8a33d"/>
  <path d="M104 206 l-6 14" stroke="#e8a33d" stroke-width="6" stroke-linecap="round"/>
  <path d="M120 176 h36 M128 194 h28" stroke="#17877b" stroke-width="8" stroke-linecap="round"/>
</svg>
SVG
# The same shapes drawn by ImageMagick itself (its SVG reader needs an outside renderer).
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 256x256 xc:none \
    -fill '#17877b' -draw 'roundrectangle 8,8 247,247 48,48' \
    -fill none -stroke '#f4f1e6' -strokewidth 12 -draw "path 'M92 92 v-14 a36 36 0 0 1 72 0 v14'" \
    -stroke none -fill '#f4f1e6' -draw "path 'M58 92 h140 l-12 122 a10 10 0 0 1 -10 9 h-96 a10 10 0 0 1 -10 -9 z'" \
    -fill '#e8a33d' -draw "path 'M176 120 c-34 10 -62 42 -74 84 l10 4 c14 -40 38 -68 64 -88 z'" \
    -fill none -stroke '#e8a33d' -strokewidth 6 -draw "line 104,206 98,220" \
    -stroke '#17877b' -strokewidth 8 -draw "line 120,176 156,176" -draw "line 128,194 156,194" \
    "PNG32:$big"
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$root/${size}x${size}/apps"
    convert "$big" -resize "${size}x${size}" -strip "PNG32:$root/${size}x${size}/apps/$name.png"
done
