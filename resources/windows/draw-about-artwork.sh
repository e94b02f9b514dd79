#!/usr/bin/env bash
# Draws the About window's two pictures (BMP3 files) with ImageMagick: a banner of 185 x 71 pixels
# with the project's name and a tall picture of 144 x 228 pixels with the gateway sending, each also
# at 150 % and 200 % (-150, -200) for screens scaled that much. They are
# the project's own neutral art; the names and file names are kept with the maker's name and web
# addresses in src/ui/about_identity.h. The results are committed; run this again only to change them.
set -euo pipefail
cd "$(dirname "$0")"
CONVERT=${CONVERT:-/usr/bin/convert}
FONT=${FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}
TEAL='#0E6E78'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Banner: the icon's tile on the left, the name beside it.
"$CONVERT" -size 1850x710 xc:white \
  -fill "$TEAL" -draw 'roundrectangle 40,95 560,615 90,90' \
  -fill none -stroke white -strokewidth 22 \
  -draw 'path "M 280,200 A 95,95 0 0,1 460,200"' -draw 'path "M 322,214 A 50,50 0 0,1 418,214"' \
  -stroke none -fill white -draw 'rectangle 354,232 386,380' \
  -draw 'roundrectangle 110,360 490,540 34,34' \
  -fill "$TEAL" -draw 'circle 180,450 180,425' -draw 'rectangle 235,428 420,472' \
  -fill '#7FE07F' -draw 'circle 180,450 180,434' \
  -font "$FONT" -fill "$TEAL" -pointsize 300 -annotate +640+450 'Korvan' \
  -fill '#5A6B70' -pointsize 110 -annotate +650+600 'GSM gateway tool' \
  "$work/banner.png"

# Tall picture: the gateway on a wall with its antenna, the signal arcs and a phone receiving.
"$CONVERT" -size 1440x2280 xc:'#E8F1F2' \
  -fill "$TEAL" -draw 'rectangle 0,1900 1439,2279' \
  -fill none -stroke "$TEAL" -strokewidth 40 \
  -draw 'path "M 616,520 A 120,120 0 0,1 824,520"' -draw 'path "M 529,470 A 220,220 0 0,1 911,470"' \
  -draw 'path "M 443,420 A 320,320 0 0,1 997,420"' \
  -stroke none -fill '#33484D' -draw 'rectangle 700,580 740,1000' -draw 'circle 720,580 720,550' \
  -fill white -stroke '#33484D' -strokewidth 24 -draw 'roundrectangle 300,980 1140,1620 60,60' \
  -stroke none -fill "$TEAL" -draw 'rectangle 380,1070 1060,1300' \
  -fill '#7FE07F' -draw 'circle 450,1440 450,1400' -fill '#F2B134' -draw 'circle 580,1440 580,1400' \
  -fill '#C9D3D5' -draw 'rectangle 700,1410 1060,1470' \
  -font "$FONT" -fill white -pointsize 150 -annotate +455+1240 'X5' \
  "$work/side.png"

# Each picture at 100, 150 and 200 %, from the same drawing at ten times the size.
shrink() { # drawing, size, file
  "$CONVERT" "$1" -filter Box -resize "$2"\! -type TrueColor -define bmp:format=bmp3 -compress none "BMP3:$3"
}
shrink "$work/banner.png" 185x71 about/banner.bmp
shrink "$work/banner.png" 278x107 about/banner-150.bmp
shrink "$work/banner.png" 370x142 about/banner-200.bmp
shrink "$work/side.png" 144x228 about/side.bmp
shrink "$work/side.png" 216x342 about/side-150.bmp
shrink "$work/side.png" 288x456 about/side-200.bmp
