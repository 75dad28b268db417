#!/usr/bin/env bash
# Draws the application icon (a dark rounded square with a cyan peak), its packaging sizes and the default window icon
# (16 by 16, raw: four bytes a pixel, red, green, blue, alpha not premultiplied, rows from the top). Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
convert -size 512x512 xc:none \
  -fill 'rgb(5,5,8)' -stroke 'rgba(0,240,255,0.35)' -strokewidth 10 -draw 'roundrectangle 16,16 495,495 96,96' \
  -fill none -stroke 'rgb(0,240,255)' -strokewidth 44 -draw 'stroke-linecap round stroke-linejoin round' -draw 'line 120,360 256,160' -draw 'line 256,160 392,360' \
  -stroke 'rgba(0,240,255,0.55)' -strokewidth 22 -draw 'line 190,400 322,400' \
  -strip PNG32:icon.png
convert icon.png -resize 16x16 -depth 8 RGBA:window-icon.rgba
convert icon.png -resize 32x32 -strip PNG32:32x32.png
convert icon.png -resize 128x128 -strip PNG32:128x128.png
convert icon.png -resize 256x256 -strip PNG32:128x128@2x.png
convert icon.png -define icon:auto-resize=256,128,64,48,32,16 icon.ico
# icon.icns: one 512x512 entry ("ic09") holding the PNG.
be32() { printf "\\x$(printf %02x $(($1 >> 24 & 255)))\\x$(printf %02x $(($1 >> 16 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))\\x$(printf %02x $(($1 & 255)))"; }
png_size=$(stat -c %s icon.png)
{ printf 'icns'; be32 $((16 + png_size)); printf 'ic09'; be32 $((8 + png_size)); cat icon.png; } > icon.icns
