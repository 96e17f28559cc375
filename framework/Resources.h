#pragma once

#include "framework/DialogTemplate.h"
#include "framework/IconResource.h"
#include "framework/VersionInfo.h"

#include <map>
#include <memory>
#include <string>

// The program's resources, read once from the resource script compiled into the program.
class CResources {
public:
    // The program's resources; a script that does not read leaves them empty and says why on stderr.
    static const CResources& Get();

    // The dialog template with this number, or null.
    const CDialogTemplate* FindDialog(UINT id) const;

    // The string with this number, or null.
    const std::string* FindString(UINT id) const;

    // The icon with this number, or null.
    HICON FindIcon(UINT id) const;

    // The version block, or null.
    const CVersionInfo* Version() const;

private:
    CResources();

    std::map<UINT, CDialogTemplate> m_dialogs;
    std::map<UINT, std::string> m_strings;
    std::map<UINT, std::unique_ptr<CIconResource>> m_icons;
    std::unique_ptr<CVersionInfo> m_version;
};
