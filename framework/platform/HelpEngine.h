#pragma once

#include <cstdint>
#include <string>

class CWnd;

// The system help engine that shows a help file's topics: the platform's own, or a test's fake.
class CHelpEngine {
public:
    virtual ~CHelpEngine() = default;

    // Carries out HELP_CONTEXT (show the topic numbered data) or HELP_QUIT (close what this program
    // opened) for the help file; returns false when the engine cannot be started.
    virtual bool Call(CWnd* owner, const std::string& helpFile, std::uint32_t command, std::uintptr_t data) = 0;
};
