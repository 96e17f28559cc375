#pragma once

#include <cstdint>
#include <string>

class CPlatformWindow;

// The system help engine that shows a help file's topics: the platform's own, or a test's fake.
class CHelpEngine {
public:
    virtual ~CHelpEngine() = default;

    // Carries out HELP_CONTEXT (show the topic numbered data) or HELP_QUIT (close what this program
    // opened) for the help file, over the owner window (or none); returns false when the engine cannot be started.
    virtual bool Call(CPlatformWindow* owner, const std::string& helpFile, std::uint32_t command,
                      std::uintptr_t data) = 0;
};
