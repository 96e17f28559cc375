#!/bin/sh
# Checks that an icon drawing shows the same picture as a reference image: both are rendered at SIZE
# pixels and averaged down to a coarser grid of BLOCKS x BLOCKS, where smoothed edges and edges moved by
# part of a pixel no longer count; at most LIMIT cells may differ by more than a fifth of the colour range.
# Usage: IconDrawingTest.sh RSVG-CONVERT DRAWING REFERENCE SIZE BLOCKS LIMIT (REFERENCE: .svg or a picture)
set -eu
rsvg=$1 drawing=$2 reference=$3 size=$4 blocks=$5 limit=$6

folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
"$rsvg" --width "$size" --height "$size" --output "$folder/drawing.png" "$drawing"
case $reference in
    *.svg) "$rsvg" --width "$size" --height "$size" --output "$folder/reference.png" "$reference" ;;
    *) convert "$reference" -background black -flatten "$folder/reference.png" ;;
esac
for picture in drawing reference; do
    convert "$folder/$picture.png" -scale "${blocks}x$blocks" "$folder/$picture-blocks.png"
done
# compare ends with 1 when the pictures differ at all; the count of differing cells is what matters.
differing=$(compare -metric AE -fuzz 20% "$folder/drawing-blocks.png" "$folder/reference-blocks.png" null: 2>&1) || true
echo "$drawing against $reference at $size pixels in ${blocks}x$blocks cells: $differing cells differ, at most $limit may"
[ "${differing%% *}" -le "$limit" ]
