#!/usr/bin/env bash
# Draws the placeholder banner: 353x129 pixels, 24-bit, the words "No image set" on a
# light blue ground, as an uncompressed Windows bitmap (what a static SS_BITMAP control
# loads). Needs ImageMagick and the DejaVu fonts (fonts-dejavu-core).
#   make_banner.sh OUTPUT.bmp  (examples/torvik/banner.bmp)
set -euo pipefail
out=$1
convert -size 353x129 xc:'#BFE3F5' \
  -font DejaVu-Sans-Bold -pointsize 24 -fill '#2A5577' -gravity center \
  -annotate +0+0 'No image set' \
  -type TrueColor -define bmp:format=bmp3 -compress None BMP3:"$out"
