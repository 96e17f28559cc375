#pragma once

#include "framework/api/MessageMap.h"

// The root of every class that handles commands and messages through a message map.
class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;

    // Runs the handler that this object's message map binds to the command, if any; returns true
    // when one ran.
    virtual bool OnCmdMsg(UINT id, UINT code);

    // True when this object's message map has a handler for the command.
    bool HasCommandHandler(UINT id, UINT code) const;

protected:
    static const CMessageMap* GetThisMessageMap();
    virtual const CMessageMap* GetMessageMap() const;

    // The entry that binds the message (and, for WM_COMMAND, the code and identifier), or null.
    const CMessageMapEntry* FindEntry(UINT message, UINT code, UINT id) const;
};
