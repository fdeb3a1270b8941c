#!/usr/bin/env bash
# Renders the PNG icons, the favicon and the share picture from icon.svg. The outputs are
# committed; run this again only after changing the logo.
# Needs Debian's librsvg2-bin (rsvg-convert) and imagemagick (convert).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# The logo's drawing without its outer svg element, to place inside other frames.
mark="$(sed '1d;$d' icon.svg)"

# Maskable and touch icons fill the whole square: the platform cuts its own shape, so the mark
# sits inside the central safe circle on a navy field.
framed() {  # scale of the mark (of 32), output file
  local scale="$1" offset
  offset="$(awk -v s="$scale" 'BEGIN { printf "%.3f", 16 - 16 * s }')"
  cat > "$2" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 32 32" width="32" height="32">
<rect width="32" height="32" fill="#00263d"/>
<g transform="translate($offset $offset) scale($scale)">$mark</g>
</svg>
SVG
}
framed 0.66 "$tmp/maskable.svg"
framed 0.84 "$tmp/touch.svg"

for size in 16 32 48 192 256 512; do
  rsvg-convert -w "$size" -h "$size" icon.svg -o "icon-$size.png"
done
for size in 192 512; do
  rsvg-convert -w "$size" -h "$size" "$tmp/maskable.svg" -o "maskable-$size.png"
done
rsvg-convert -w 180 -h 180 "$tmp/touch.svg" -o apple-touch-icon.png
convert icon-16.png icon-32.png icon-48.png icon-256.png ../favicon.ico

# The link-preview picture: the logo and the product's name on the header band's navy.
cat > "$tmp/share.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1200 630" width="1200" height="630">
<rect width="1200" height="630" fill="#00263d"/>
<g transform="translate(110 195) scale(7.5)">$mark</g>
<text x="440" y="300" font-family="DejaVu Sans, sans-serif" font-size="104" font-weight="bold" fill="#ffffff">Pagewright</text>
<text x="444" y="380" font-family="DejaVu Sans, sans-serif" font-size="38" fill="#b3dfef">Markdown to one web page,</text>
<text x="444" y="430" font-family="DejaVu Sans, sans-serif" font-size="38" fill="#b3dfef">on your device.</text>
</svg>
SVG
rsvg-convert -w 1200 -h 630 "$tmp/share.svg" -o share.png
