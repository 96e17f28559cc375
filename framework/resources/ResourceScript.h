#pragma once

#include "framework/resources/DialogTemplate.h"
#include "framework/resources/ResourceFiles.h"
#include "framework/resources/VersionInfo.h"

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The resources that a resource script describes: dialog templates, strings, icons and the version.
//
// The script is a subset of the Windows resource-script language: #include of a header of #define
// lines, #define, LANGUAGE, DIALOGEX with STYLE, EXSTYLE, CAPTION, FONT and generic CONTROL lines,
// STRINGTABLE, ICON and VERSIONINFO. Expressions combine numbers and symbols with "|", "NOT", "-" and
// parentheses in 32 bits; a CONTROL's style starts from WS_CHILD | WS_VISIBLE, as the resource
// compiler's does. A number of more than 32 bits, an #include cycle, and nesting or #include past fixed
// bounds are errors.
// One addition: an ICON line may list several image files, one per size, largest first.
class CResourceScript {
public:
    // Reads the script, the first of the files, resolving the files it names among the others;
    // on failure gives nothing and sets the error to a message naming the file and line.
    static std::optional<CResourceScript> Parse(std::span<const CResourceFile> files, std::string& error);

    // The dialog templates by resource number.
    const std::map<std::uint32_t, CDialogTemplate>& Dialogs() const { return m_dialogs; }

    // The string table by string number.
    const std::map<std::uint32_t, std::string>& Strings() const { return m_strings; }

    // The icons by resource number: the names of their image files, largest first.
    const std::map<std::uint32_t, std::vector<std::string>>& Icons() const { return m_icons; }

    // The version block, if the script has one.
    const std::optional<CVersionInfo>& Version() const { return m_version; }

private:
    friend class CResourceScriptParser;

    std::map<std::uint32_t, CDialogTemplate> m_dialogs;
    std::map<std::uint32_t, std::string> m_strings;
    std::map<std::uint32_t, std::vector<std::string>> m_icons;
    std::optional<CVersionInfo> m_version;
};
