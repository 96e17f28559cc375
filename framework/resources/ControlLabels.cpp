/*
 * Works out which static text or group box names each edit control, from the classes, styles and
 * rectangles in the dialog template. Find tries a text on the field's row first and turns to the
 * group boxes around it only when there is none. The results are indexes into the template's
 * items, so they hold only while that list keeps its order.
 */
#include "framework/resources/ControlLabels.h"

#include "framework/vocabulary/Win32Numbers.h"

#include <algorithm>
#include <optional>
#include <cctype>
#include <string>

namespace {

// Compares without regard to case, as Windows does with class names. The lengths are compared
// first because std::equal reads as many characters of name as the class has.
bool IsClass(const CDialogItemTemplate& item, const char* name)
{
    return item.windowClass.size() == std::char_traits<char>::length(name) &&
           std::equal(item.windowClass.begin(), item.windowClass.end(), name, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

bool IsTextLabel(const CDialogItemTemplate& item)
{
    // The type is a number within the masked bits, not a flag, so it is compared as a whole.
    const auto type = item.style & SS_TYPEMASK;
    return IsClass(item, "Static") && type != SS_ICON && !item.text.empty();
}

bool IsGroupBox(const CDialogItemTemplate& item)
{
    return IsClass(item, "Button") && (item.style & BS_TYPEMASK) == BS_GROUPBOX && !item.text.empty();
}

// True when the two controls share some of their height: they stand on one row.
bool ShareRow(const CDialogItemTemplate& a, const CDialogItemTemplate& b)
{
    // Controls that only touch do not share a row: one at y 10 with height 10 ends where one at y
    // 20 begins.
    return a.y < b.y + b.height && b.y < a.y + a.height;
}

// The horizontal gap between two controls on one row, 0 when they overlap.
int Gap(const CDialogItemTemplate& a, const CDialogItemTemplate& b)
{
    // With a at 10, 40 wide, and b at 55, 30 wide, the differences are 5 and -75, so the gap is 5.
    return std::max({0, b.x - (a.x + a.width), a.x - (b.x + b.width)});
}

bool Contains(const CDialogItemTemplate& outer, const CDialogItemTemplate& inner)
{
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

std::optional<std::size_t> NearestTextOnRow(const std::vector<CDialogItemTemplate>& items, std::size_t field)
{
    std::optional<std::size_t> nearest;
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!IsTextLabel(items[index]) || !ShareRow(items[field], items[index]))
            continue;
        // Strictly nearer, so of two texts at the same distance the earlier in the template stays.
        if (!nearest || Gap(items[field], items[index]) < Gap(items[field], items[*nearest]))
            nearest = index;
    }
    return nearest;
}

std::optional<std::size_t> SmallestGroupAround(const std::vector<CDialogItemTemplate>& items, std::size_t field)
{
    std::optional<std::size_t> smallest;
    const auto area = [&](std::size_t index) { return items[index].width * items[index].height; };
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!IsGroupBox(items[index]) || !Contains(items[index], items[field]))
            continue;
        // Of nested boxes the inner one wins: 60 by 20 has an area of 1200 against 5000 for 100 by
        // 50.
        if (!smallest || area(index) < area(*smallest))
            smallest = index;
    }
    return smallest;
}

}  // namespace

std::vector<CControlLabel> CControlLabels::Find(const CDialogTemplate& dialogTemplate)
{
    const std::vector<CDialogItemTemplate>& items = dialogTemplate.items;
    std::vector<CControlLabel> labels;
    for (std::size_t field = 0; field < items.size(); ++field) {
        if (!IsClass(items[field], "Edit"))
            continue;
        if (const auto text = NearestTextOnRow(items, field)) {
            labels.push_back({field, *text, false});
            continue;
        }
        // A field with neither gets no entry, so there may be fewer labels than edit controls.
        if (const auto group = SmallestGroupAround(items, field))
            labels.push_back({field, *group, true});
    }
    return labels;
}
