#pragma once

#include "framework/Definitions.h"

#include <string>

class CWnd;

// The system help engine that shows a help file's topics; tests put their own in place of the platform's.
class CHelpEngine {
public:
    virtual ~CHelpEngine() = default;

    // Carries out HELP_CONTEXT (show the topic numbered data) or HELP_QUIT (close what this program
    // opened) for the help file; returns false when the engine cannot be started.
    virtual bool Call(CWnd* owner, const std::string& helpFile, UINT command, ULONG_PTR data) = 0;

    // The engine in use: the installed one, else the platform's.
    static CHelpEngine& Current();

    // Puts an engine in place of the platform's; null puts the platform's back.
    static void Install(CHelpEngine* engine);
};
