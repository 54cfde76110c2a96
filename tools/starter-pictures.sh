#!/bin/bash
# Draws the pictures of the starter library (apps/workspace) with ImageMagick. Run by hand after
# changing a picture; the results are committed so that builds need no image tools.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
ws="$here/apps/workspace"
font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
mkdir -p "$ws/images/starter" "$ws/image" "$ws/img"
strip=(-strip -define png:exclude-chunks=date,time)

# Page banner: a warm gradient with a soft circle pattern and the shop greeting.
convert -size 750x220 gradient:'#f6d365-#fda085' \
    -fill 'rgba(255,255,255,0.25)' -draw 'circle 640,40 720,40' -draw 'circle 90,190 150,190' \
    -font "$font" -fill '#ffffff' -pointsize 48 -gravity center -annotate +0-18 '新品上市' \
    -pointsize 22 -annotate +0+42 '用心挑选 · 放心购买' "${strip[@]}" -quality 90 "$ws/images/starter/banner.jpg"

# Section divider: a thin line with a diamond in the middle.
convert -size 750x40 xc:white -stroke '#e0a060' -strokewidth 2 -draw 'line 40,20 330,20' \
    -draw 'line 420,20 710,20' -fill '#e0a060' -draw 'polygon 375,8 387,20 375,32 363,20' \
    "${strip[@]}" "$ws/images/starter/divider.png"

# Shop logo (a common image): a round badge with the shop's initial.
convert -size 120x120 xc:none -fill '#c0392b' -draw 'circle 60,60 60,4' \
    -fill none -stroke '#ffffff' -strokewidth 3 -draw 'circle 60,60 60,14' -stroke none \
    -font "$font" -fill '#ffffff' -pointsize 56 -gravity center -annotate +0+0 'Q' \
    "${strip[@]}" "$ws/image/logo.png"

# Notice icon (a page image): a speaker on a blue tile.
convert -size 64x64 xc:'#2e86de' -fill '#ffffff' -draw 'polygon 14,26 24,26 38,14 38,50 24,38 14,38' \
    -fill none -stroke '#ffffff' -strokewidth 3 -draw 'arc 36,20 52,44 -60,60' \
    "${strip[@]}" "$ws/images/starter/notice.png"

# Corner mark (a decoration image) for the image tools: a red "新品" ribbon.
convert -size 160x160 xc:none -fill '#e74c3c' -draw 'polygon 0,0 90,0 0,90' \
    -font "$font" -fill '#ffffff' -pointsize 22 -annotate -45x-45+14+58 '新品' \
    "${strip[@]}" "$ws/img/corner-new.png"
