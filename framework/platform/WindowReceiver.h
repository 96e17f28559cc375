#pragma once

#include "framework/platform/MenuItem.h"

#include <cstdint>
#include <vector>

// The framework's side of a platform window: the window of the program that handles its messages.
class CWindowReceiver {
public:
    virtual ~CWindowReceiver() = default;

    // Handles one message now and gives its result.
    virtual std::intptr_t ReceiveMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) = 0;

    // The items of the window's system menu in order, or null when the window has none.
    virtual const std::vector<CMenuItem>* SystemMenuItems() const = 0;

    // The help context of the topic that the window shows, 0 for none.
    virtual std::uint32_t GetHelpContext() const = 0;
};
