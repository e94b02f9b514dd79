#!/usr/bin/env bash
# Draws the language dialog's flags (30 x 20 pixel BMP3 files) and the window icon (16 to 256
# pixels, the small and large icon at 100, 125, 150 and 200 %) with ImageMagick. The results are
# committed; run this again only to change the artwork.
# Each picture is drawn at ten times its size and scaled down, which smooths the diagonals.
set -euo pipefail
cd "$(dirname "$0")"
# The real ImageMagick, not a wrapper that may come first on PATH.
CONVERT=${CONVERT:-/usr/bin/convert}

flag() { # name, draw arguments...
  local name=$1; shift
  "$CONVERT" -size 300x200 xc:white "$@" -filter Box -resize 30x20\! -type TrueColor \
    -define bmp:format=bmp3 -compress none "BMP3:flags/$name.bmp"
}

stripes3() { # name, top, middle, bottom colour, further draw arguments...
  local name=$1 top=$2 middle=$3 bottom=$4; shift 4
  flag "$name" -fill "$top" -draw 'rectangle 0,0 299,66' -fill "$middle" -draw 'rectangle 0,67 299,133' \
    -fill "$bottom" -draw 'rectangle 0,134 299,199' "$@"
}

# English: blue field, white and red diagonals, white cross with a red cross on it.
flag english -fill '#012169' -draw 'rectangle 0,0 299,199' \
  -stroke white -strokewidth 40 -draw 'line 0,0 299,199' -draw 'line 0,199 299,0' \
  -stroke '#C8102E' -strokewidth 14 -draw 'line 0,0 299,199' -draw 'line 0,199 299,0' \
  -stroke none -fill white -draw 'rectangle 125,0 175,199' -draw 'rectangle 0,75 299,125' \
  -fill '#C8102E' -draw 'rectangle 135,0 165,199' -draw 'rectangle 0,85 299,115'

# Czech: white over red, a blue wedge from the hoist to the middle.
flag czech -fill '#D7141A' -draw 'rectangle 0,100 299,199' -fill '#11457E' -draw 'polygon 0,0 150,100 0,199'

# Slovak: white, blue, red, and a red shield with a white double cross over blue hills.
stripes3 slovak white '#0B4EA2' '#EE1C25' \
  -fill white -draw 'roundrectangle 58,38 142,150 10,10' \
  -fill '#EE1C25' -draw 'roundrectangle 64,44 136,144 8,8' \
  -fill '#0B4EA2' -draw 'circle 100,150 100,118' \
  -fill white -draw 'rectangle 94,56 106,124' -draw 'rectangle 78,72 122,82' -draw 'rectangle 72,94 128,104'

# Polish: white over red.
flag polish -fill '#DC143C' -draw 'rectangle 0,100 299,199'

# Romanian: blue, yellow, red from the hoist.
flag romanian -fill '#002B7F' -draw 'rectangle 0,0 99,199' -fill '#FCD116' -draw 'rectangle 100,0 199,199' \
  -fill '#CE1126' -draw 'rectangle 200,0 299,199'

# Russian: white, blue, red.
stripes3 russian white '#0039A6' '#D52B1E'

# Hungarian: red, white, green.
stripes3 hungarian '#CD2A3E' white '#436F4D'

# Spanish: red, a double-width yellow band, red, and a small shield towards the hoist.
flag spanish -fill '#AA151B' -draw 'rectangle 0,0 299,49' -draw 'rectangle 0,150 299,199' \
  -fill '#F1BF00' -draw 'rectangle 0,50 299,149' \
  -fill '#AA151B' -draw 'roundrectangle 66,66 114,134 8,8' -fill '#F1BF00' -draw 'rectangle 80,80 100,96' \
  -fill '#AA151B' -draw 'rectangle 84,84 96,92'

# Icon: a gateway box with its antenna sending, on a rounded teal tile.
"$CONVERT" -size 480x480 xc:none \
  -fill '#0E6E78' -draw 'roundrectangle 16,16 463,463 80,80' \
  -fill none -stroke white -strokewidth 20 \
  -draw 'path "M 252,101 A 85,85 0 0,1 412,101"' -draw 'path "M 290,115 A 45,45 0 0,1 374,115"' \
  -stroke none -fill white -draw 'rectangle 318,130 346,260' \
  -draw 'roundrectangle 80,240 400,400 30,30' \
  -fill '#0E6E78' -draw 'circle 140,320 140,298' -draw 'rectangle 190,300 350,340' \
  -fill '#7FE07F' -draw 'circle 140,320 140,306' \
  -define icon:auto-resize=256,64,48,40,32,24,20,16 korvan.ico
