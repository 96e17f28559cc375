#pragma once

#include "framework/testing/DialogProbe.h"

#include <Qt>

// The Qt modifiers of the modifier keys a test holds with a key.
inline Qt::KeyboardModifiers QtTestModifiers(unsigned modifiers)
{
    Qt::KeyboardModifiers result;
    if (modifiers & kShift)
        result |= Qt::ShiftModifier;
    if (modifiers & kControl)
        result |= Qt::ControlModifier;
    if (modifiers & kAlt)
        result |= Qt::AltModifier;
    return result;
}
