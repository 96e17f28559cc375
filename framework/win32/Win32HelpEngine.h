#pragma once

#include "framework/platform/HelpEngine.h"

// Help without a help compiler: the HTML help page, opened at the topic's anchor by the system's browser.
class CWin32HelpEngine : public CHelpEngine {
public:
    bool Call(CPlatformWindow* owner, const std::string& helpFile, std::uint32_t command, std::uintptr_t data) override;
};
