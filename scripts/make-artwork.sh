#!/usr/bin/env bash
# Draws the suite's icons, panel backgrounds, logos and wait animation into
# suite/ui/resources/. The outputs are kept in git, so only whoever changes
# the artwork needs ImageMagick (scripts/deps.sh installs it); run this script
# again after editing it and commit what it writes.
set -euo pipefail
cd "$(dirname "$0")/.."

out=suite/ui/resources
mkdir -p "$out/cp" "$out/bg" "$out/logo" "$out/command"

command -v convert >/dev/null || { echo "ImageMagick's convert is missing (scripts/deps.sh)" >&2; exit 1; }
font=$(fc-match -f '%{file}' 'DejaVu Sans:bold' 2>/dev/null || true)
[[ -f $font ]] || font=DejaVu-Sans-Bold

# Without the time chunks a rerun writes the same bytes, so git sees no change.
png=(-strip -define png:exclude-chunk=date,time)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A 120x120 rounded tile with a vertical gradient; the glyph goes on top in
# white. Coloured tiles keep the glyphs legible on the grey window as well
# as on the light panel background.
tile() { # top bottom
    convert -size 120x120 "gradient:$1-$2" \
        \( -size 120x120 xc:black -fill white -draw 'roundrectangle 6,6 113,113 22,22' \) \
        -alpha off -compose CopyOpacity -composite \
        -compose Over -fill none -stroke 'rgba(0,0,0,0.30)' -strokewidth 2 \
        -draw 'roundrectangle 6,6 113,113 22,22' \
        -stroke 'rgba(255,255,255,0.35)' -strokewidth 2 \
        -draw 'roundrectangle 9,9 110,110 19,19' \
        "$work/tile.miff"
}

icon() { # name, then the drawing options
    local name=$1
    shift
    convert "$work/tile.miff" "$@" "${png[@]}" "PNG32:$out/cp/$name.png"
}

round='stroke-linecap round stroke-linejoin round'

tile '#5aa6ea' '#1d5ea8'
icon cp_backup -fill none -stroke white -strokewidth 9 \
    -draw "$round polyline 30,68 30,90 90,90 90,68" \
    -draw "$round line 60,26 60,70" \
    -draw "$round polyline 42,54 60,72 78,54"

tile '#62c46e' '#24813a'
icon cp_restore -fill none -stroke white -strokewidth 9 \
    -draw "$round polyline 30,68 30,90 90,90 90,68" \
    -draw "$round line 60,72 60,28" \
    -draw "$round polyline 42,44 60,26 78,44"

tile '#f5b04a' '#cf6f12'
icon cp_message -fill white -stroke none \
    -draw 'roundrectangle 22,26 98,80 14,14' \
    -draw 'polygon 38,76 32,96 58,76' \
    -fill none -stroke '#c7690f' -strokewidth 6 \
    -draw "$round line 36,42 84,42" \
    -draw "$round line 36,54 84,54" \
    -draw "$round line 36,66 66,66"

tile '#3fc0cf' '#137485'
icon cp_internet -fill none -stroke white -strokewidth 7 \
    -draw 'circle 60,60 60,25' \
    -strokewidth 5 \
    -draw 'ellipse 60,60 15,35 0,360' \
    -draw 'line 25,60 95,60' \
    -draw 'line 31,42 89,42' \
    -draw 'line 31,78 89,78'

# Five-pointed star, outer radius 38, inner 16, centred a little low so it
# looks centred.
star=$(awk 'BEGIN { pi = atan2(0, -1)
    for (k = 0; k < 10; k++) { r = (k % 2) ? 16 : 38; a = (-90 + k * 36) * pi / 180
        printf "%s%.1f,%.1f", (k ? " " : ""), 60 + r * cos(a), 63 + r * sin(a) } }')
tile '#a57fe0' '#5b3699'
icon cp_credits -fill white -stroke white -strokewidth 4 \
    -draw "stroke-linejoin round polygon $star"

tile '#6a8bab' '#2b4560'
icon cp_clock -fill none -stroke white -strokewidth 7 \
    -draw 'circle 60,60 60,25' \
    -strokewidth 4 \
    -draw "$round line 60,31 60,36" -draw "$round line 89,60 84,60" \
    -draw "$round line 60,89 60,84" -draw "$round line 31,60 36,60" \
    -strokewidth 7 -draw "$round line 60,60 60,38" \
    -strokewidth 6 -draw "$round line 60,60 76,70" \
    -fill white -stroke none -draw 'circle 60,60 60,65'

# An alarm clock: the bells and feet tell it from the plain clock.
tile '#ee7a6a' '#b02d22'
icon cp_alarm -fill white -stroke none \
    -draw 'ellipse 33,37 14,14 135,315' \
    -draw 'ellipse 87,37 14,14 225,405' \
    -fill none -stroke white -strokewidth 7 \
    -draw "$round line 41,90 33,99" -draw "$round line 79,90 87,99" \
    -fill '#b02d22' -draw 'circle 60,64 60,36' \
    -fill none -strokewidth 6 -draw "$round line 60,64 60,48" \
    -strokewidth 5 -draw "$round line 60,64 72,71" \
    -fill white -stroke none -draw 'circle 60,64 60,68'

# A headset: the help desk of the service centres.
tile '#6f8ef0' '#2c48b0'
icon cp_contact_us -fill none -stroke white -strokewidth 8 \
    -draw 'arc 28,26 92,94 180,360' \
    -fill white -stroke none \
    -draw 'roundrectangle 20,54 40,86 8,8' \
    -draw 'roundrectangle 80,54 100,86 8,8' \
    -fill none -stroke white -strokewidth 6 \
    -draw "$round path 'M 90,86 Q 90,99 70,99'" \
    -fill white -stroke none -draw 'roundrectangle 56,93 72,105 5,5'

# Two people, the one behind fainter: more than one contact.
tile '#e2b04e' '#a8701a'
icon cp_contacts -fill 'rgba(255,255,255,0.55)' -stroke none \
    -draw 'circle 78,40 78,52' \
    -draw 'ellipse 78,86 24,22 180,360' \
    -fill white -stroke '#b57d22' -strokewidth 3 \
    -draw 'circle 52,48 52,64' \
    -draw 'ellipse 52,100 30,28 180,360'

# Command buttons of the book windows: the panel's tiles, shown at 32 to 48
# pixels on a grey toolbar, so the glyphs are bolder than on the panel and
# the files are scaled down to 64x64.
command_icon() { # name, then the drawing options
    local name=$1
    shift
    convert "$work/tile.miff" "$@" -resize 64x64 "${png[@]}" "PNG32:$out/command/$name.png"
}

tile '#5cc77a' '#1f8a45'
command_icon add -fill none -stroke white -strokewidth 15 \
    -draw "$round line 60,30 60,90" \
    -draw "$round line 30,60 90,60"

# A waste bin rather than a cross, which reads as "cancel".
tile '#ee7a6a' '#b02d22'
command_icon delete -fill none -stroke white -strokewidth 8 \
    -draw "$round line 32,38 88,38" \
    -draw "$round polyline 50,36 50,27 70,27 70,36" \
    -fill white -stroke white -strokewidth 4 \
    -draw "stroke-linejoin round polygon 39,46 81,46 77,95 43,95" \
    -stroke '#c43a2e' -strokewidth 5 \
    -draw "$round line 52,57 53,84" -draw "$round line 68,57 67,84"

# Scissors: the blades cross at x 60, y 55.
tile '#a57fe0' '#5b3699'
command_icon cut -fill none -stroke white -strokewidth 9 \
    -draw "$round line 49,71 82,24" \
    -draw "$round line 71,71 38,24" \
    -strokewidth 8 \
    -draw 'circle 41,82 41,94' \
    -draw 'circle 79,82 79,94' \
    -fill '#6b45a8' -stroke none -draw 'circle 60,55 60,59'

tile '#5aa6ea' '#1d5ea8'
command_icon copy -fill 'rgba(255,255,255,0.55)' -stroke none \
    -draw 'roundrectangle 26,22 72,80 7,7' \
    -fill white -stroke '#2a6db5' -strokewidth 3 \
    -draw 'roundrectangle 46,40 92,98 7,7' \
    -fill none -strokewidth 6 \
    -draw "$round line 57,57 81,57" \
    -draw "$round line 57,69 81,69" \
    -draw "$round line 57,81 72,81"

tile '#e2b04e' '#a8701a'
command_icon paste -fill white -stroke none \
    -draw 'roundrectangle 28,28 92,100 9,9' \
    -fill '#8d5c12' -stroke white -strokewidth 4 \
    -draw 'roundrectangle 45,19 75,37 6,6' \
    -fill none -stroke '#b57d22' -strokewidth 6 \
    -draw "$round line 42,55 78,55" \
    -draw "$round line 42,69 78,69" \
    -draw "$round line 42,83 64,83"

# A paper dart leaving: the message goes out; the tile is the panel's
# message colour.
tile '#f5b04a' '#cf6f12'
command_icon send_sms -fill white -stroke white -strokewidth 3 \
    -draw "stroke-linejoin round polygon 22,58 96,24 56,68" \
    -fill 'rgba(255,255,255,0.78)' \
    -draw "stroke-linejoin round polygon 56,68 96,24 68,98" \
    -fill none -stroke '#d7791a' -strokewidth 4 \
    -draw "$round line 56,68 92,28"

# Panel backgrounds: light gradients with a faint mosaic of tiles, so the
# black bold label and the coloured icons stay readable on them. A style
# sheet repeats a background that is smaller than its panel, so the tile
# step divides the width and nothing marks the edges.
mosaic() { # width height step
    awk -v w="$1" -v h="$2" -v step="$3" 'BEGIN {
        srand(7 + step)
        for (y = h - 150; y < h; y += step)
            for (x = 2; x < w; x += step) {
                d = (y - (h - 150)) / 150
                if (rand() < 0.25 + 0.6 * d) {
                    a = 0.04 + 0.10 * d * rand()
                    printf "fill \x27rgba(255,255,255,%.3f)\x27 roundrectangle %d,%d %d,%d 4,4\n", a, x, y, x + step - 5, y + step - 5
                }
            } }'
}

convert -size 330x378 gradient:'#f3f6f9'-'#cfd9e4' -draw "$(mosaic 330 378 22)" \
    "${png[@]}" PNG24:$out/bg/right.png
convert -size 140x378 gradient:'#d3dce6'-'#a8b8c9' -draw "$(mosaic 140 378 20)" \
    "${png[@]}" PNG24:$out/bg/left.png

# Program logo: a capital T laid in five tiles, one of them in the accent colour.
t() { printf "roundrectangle %d,%d %d,%d 10,10" "$1" "$2" $(($1 + 56)) $(($2 + 56)); }
convert -size 256x256 gradient:'#3596e6'-'#164a8a' \
    \( -size 256x256 xc:black -fill white -draw 'roundrectangle 4,4 251,251 52,52' \) \
    -alpha off -compose CopyOpacity -composite -compose Over \
    -fill 'rgba(0,0,0,0.18)' -draw "$(t 38 40)" -draw "$(t 102 40)" -draw "$(t 166 40)" \
    -draw "$(t 102 104)" -draw "$(t 102 168)" \
    -fill white -draw "$(t 36 36)" -draw "$(t 100 36)" \
    -draw "$(t 100 100)" -draw "$(t 100 164)" \
    -fill '#ffb547' -draw "$(t 164 36)" \
    "${png[@]}" PNG32:$out/logo/tessaris.png

# Maker's logo, drawn at twice the 150x80 it is shown at: a ring with a tail
# over the name.
convert -size 300x160 xc:none \
    -fill none -stroke '#0e7c7b' -strokewidth 14 -draw 'circle 150,58 150,22' \
    -draw "$round line 170,78 192,100" \
    -stroke '#f08c2e' -strokewidth 8 -draw "$round line 150,58 150,58" \
    -stroke none -fill '#2b3440' -font "$font" -pointsize 34 -kerning 5 \
    -gravity south -annotate +0+8 'QUORVANE' \
    "${png[@]}" PNG32:$out/logo/quorvane.png

# Wait animation: twelve bars whose shade trails the leading one, drawn at
# four times the size and scaled down for smooth edges. GIF has no partial
# transparency, so the edges are blended onto the usual light dialog grey
# and only that grey is made transparent.
frames=()
for f in $(seq 0 11); do
    bars=$(awk -v f="$f" 'BEGIN { pi = atan2(0, -1)
        for (i = 0; i < 12; i++) { a = (i * 30 - 90) * pi / 180; age = (f - i + 12) % 12
            printf "stroke \x27rgba(31,111,181,%.3f)\x27 line %.1f,%.1f %.1f,%.1f\n",
                1 - age * 0.075, 64 + 30 * cos(a), 64 + 30 * sin(a), 64 + 54 * cos(a), 64 + 54 * sin(a) } }')
    convert -size 128x128 xc:none -fill none -strokewidth 13 -draw "stroke-linecap round $bars" \
        -resize 32x32 -background '#efefef' -alpha remove -transparent '#efefef' \
        "$work/frame$f.png"
    frames+=("$work/frame$f.png")
done
convert -delay 8 -dispose Background "${frames[@]}" -loop 0 "$out/bg/wait_animation.gif"

echo "Artwork written to $out"
