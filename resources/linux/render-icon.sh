#!/usr/bin/env bash
# Renders the application icon's PNG sizes from korvan.svg with ImageMagick. The PNGs are kept in
# the repository; run this after changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
bash ../../scripts/deps.sh icon
for size in 48 256; do
  /usr/bin/convert -background none -density 192 korvan.svg -resize "${size}x${size}" "PNG32:korvan-${size}.png"
done
echo "Rendered korvan-48.png and korvan-256.png"
