#pragma once

// A rectangle in pixels: left and top inside, right and bottom just outside.
struct CPixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    // The distance from the left edge to the right one.
    int Width() const { return right - left; }

    // The distance from the top edge to the bottom one.
    int Height() const { return bottom - top; }

    bool operator==(const CPixelRect&) const = default;
};
