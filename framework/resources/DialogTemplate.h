#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One control of a dialog template: its kind, text, identifier, styles and place in dialog units.
struct CDialogItemTemplate {
    std::string text;
    int textOrdinal = 0;  // the resource number when the text names a resource by number (an icon)
    int id = 0;
    std::string windowClass;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A dialog box as its resource describes it: frame, caption, font and controls in tab order.
struct CDialogTemplate {
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::string caption;
    int fontPointSize = 0;
    std::string fontFace;
    int fontWeight = 0;
    bool fontItalic = false;
    int fontCharset = 0;
    std::vector<CDialogItemTemplate> items;
};
