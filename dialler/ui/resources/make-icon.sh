#!/usr/bin/env bash
# Draws the connector's 48x48 window icon, connector.png, beside this script:
# a phone sending to a globe on a blue tile. The icon is kept in git, so only
# whoever changes it needs ImageMagick; run this again after editing it.
set -euo pipefail
cd "$(dirname "$0")"
command -v convert >/dev/null || { echo "ImageMagick's convert is missing" >&2; exit 1; }

# Drawn four times larger and scaled down, for smooth edges at 48 pixels.
# Without the time chunks a rerun writes the same bytes.
convert -size 192x192 gradient:'#4f9be6'-'#173f8a' \
    \( -size 192x192 xc:black -fill white -draw 'roundrectangle 6,6 185,185 34,34' \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill none -stroke 'rgba(0,0,0,0.35)' -strokewidth 4 -draw 'roundrectangle 6,6 185,185 34,34' \
    -stroke white -strokewidth 10 -draw 'roundrectangle 30,58 84,156 12,12' \
    -fill white -stroke none -draw 'rectangle 44,74 70,104' -draw 'circle 57,136 57,128' \
    -fill none -stroke white -strokewidth 9 \
    -draw 'stroke-linecap round ellipse 92,112 20,20 -50,50' \
    -draw 'stroke-linecap round ellipse 92,112 42,42 -50,50' \
    -stroke '#ffd24a' -strokewidth 8 -draw 'circle 148,58 148,34' \
    -strokewidth 5 -draw 'ellipse 148,58 10,24 0,360' -draw 'line 124,58 172,58' \
    -resize 48x48 -strip -define png:exclude-chunk=date,time PNG32:connector.png
