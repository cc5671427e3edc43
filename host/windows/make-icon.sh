#!/usr/bin/env bash
# Draws the program icon: a white guest display with a tick, on a rounded square in the accent
# blue. Drawn once large and scaled down, then packed into lumaro.ico at 16, 32, 48 and 256 px.
# Needs ImageMagick (Debian package imagemagick).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

blue='#1F6FEB'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Coordinates on a 256 grid, drawn at four times that.
s() { echo $(($1 * 4)); }
convert -size 1024x1024 xc:none \
  -fill "$blue" -draw "roundrectangle $(s 8),$(s 8) $(s 247),$(s 247) $(s 52),$(s 52)" \
  -fill white \
  -draw "roundrectangle $(s 40),$(s 56) $(s 215),$(s 170) $(s 16),$(s 16)" \
  -draw "rectangle $(s 114),$(s 168) $(s 141),$(s 194)" \
  -draw "roundrectangle $(s 78),$(s 188) $(s 177),$(s 208) $(s 10),$(s 10)" \
  -fill none -stroke "$blue" -strokewidth $(s 20) -draw "stroke-linecap round stroke-linejoin round polyline $(s 92),$(s 114) $(s 118),$(s 138) $(s 164),$(s 90)" \
  "$work/large.png"

for size in 16 32 48 256; do
  convert "$work/large.png" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$work/$size.png"
done
convert "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" lumaro.ico
