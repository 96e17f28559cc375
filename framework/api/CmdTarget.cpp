/*
 * Looks up and runs message handlers by walking the chain of message maps from the object's own
 * class to its bases.
 */
#include "framework/api/CmdTarget.h"

const CMessageMap* CCmdTarget::GetThisMessageMap()
{
    // The null handler ends the table and the null base ends the chain; FindEntry stops on both.
    static constexpr CMessageMapEntry entries[] = {{0, 0, 0, nullptr}};
    static constexpr CMessageMap messageMap = {nullptr, entries};
    return &messageMap;
}

const CMessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const CMessageMapEntry* CCmdTarget::FindEntry(UINT message, UINT code, UINT id) const
{
    // Derived maps come first, so their entry wins over a base's for the same command.
    for (const CMessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const CMessageMapEntry* entry = map->entries; entry->call; ++entry) {
            if (entry->message != message)
                continue;
            // Other messages match by number alone.
            if (message == WM_COMMAND && (entry->code != code || entry->id != id))
                continue;
            return entry;
        }
    }
    return nullptr;
}

bool CCmdTarget::OnCmdMsg(UINT id, UINT code)
{
    const CMessageMapEntry* entry = FindEntry(WM_COMMAND, code, id);
    if (!entry)
        return false;
    entry->call(*this, MAKEWPARAM(id, code), 0);
    return true;
}

bool CCmdTarget::HasCommandHandler(UINT id, UINT code) const
{
    return FindEntry(WM_COMMAND, code, id) != nullptr;
}
