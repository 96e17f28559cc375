#pragma once

#include "framework/platform/HelpEngine.h"

// The help engine on Linux: the desktop's browser shows the HTML help file at the topic's anchor,
// "context-" followed by the context number.
class CQtHelpEngine : public CHelpEngine {
public:
    bool Call(CPlatformWindow* owner, const std::string& helpFile, std::uint32_t command, std::uintptr_t data) override;
};
