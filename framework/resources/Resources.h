#pragma once

#include "framework/resources/DialogTemplate.h"
#include "framework/resources/IconResource.h"
#include "framework/resources/VersionInfo.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

// The program's resources, read once from the resource script compiled into the program.
class CResources {
public:
    // The program's resources; a script that does not read leaves them empty and says why on stderr.
    static const CResources& Get();

    // The dialog template with this number, or null.
    const CDialogTemplate* FindDialog(std::uint32_t id) const;

    // The string with this number, or null.
    const std::string* FindString(std::uint32_t id) const;

    // The icon with this number, or null.
    const CIconResource* FindIcon(std::uint32_t id) const;

    // The version block, or null.
    const CVersionInfo* Version() const;

private:
    CResources();

    std::map<std::uint32_t, CDialogTemplate> m_dialogs;
    std::map<std::uint32_t, std::string> m_strings;
    std::map<std::uint32_t, std::unique_ptr<CIconResource>> m_icons;
    std::unique_ptr<CVersionInfo> m_version;
};
