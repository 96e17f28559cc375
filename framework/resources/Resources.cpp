/*
 * Parses the script files from AfxResourceFiles into a CResourceScript and copies its tables into
 * members that the const lookups then read. All of this happens in the constructor, which the
 * first call of Get runs. Pointers the lookups return lead into that one static object, so callers
 * don't own them.
 */
#include "framework/resources/Resources.h"

#include "framework/resources/ResourceFiles.h"
#include "framework/resources/ResourceScript.h"

#include <cstdio>

const CResources& CResources::Get()
{
    // Initialisation of a local static runs once, even when several threads make the first call
    // together.
    static const CResources resources;
    return resources;
}

CResources::CResources()
{
    const std::span<const CResourceFile> files = AfxResourceFiles();
    std::string error;
    std::optional<CResourceScript> script = CResourceScript::Parse(files, error);
    if (!script) {
        std::fprintf(stderr, "Resource script error: %s\n", error.c_str());
        return;
    }
    m_dialogs = script->Dialogs();
    m_strings = script->Strings();
    if (script->Version())
        m_version = std::make_unique<CVersionInfo>(*script->Version());
    // An icon's images keep the order of its names; a name that matches no file adds nothing, so
    // the list can be shorter than the names.
    for (const auto& [id, imageNames] : script->Icons()) {
        std::vector<std::string> images;
        for (const std::string& name : imageNames) {
            for (const CResourceFile& file : files) {
                if (file.name == name)
                    images.emplace_back(file.content);
            }
        }
        m_icons[id] = std::make_unique<CIconResource>(id, std::move(images));
    }
}

const CDialogTemplate* CResources::FindDialog(std::uint32_t id) const
{
    const auto found = m_dialogs.find(id);
    return found == m_dialogs.end() ? nullptr : &found->second;
}

const std::string* CResources::FindString(std::uint32_t id) const
{
    const auto found = m_strings.find(id);
    return found == m_strings.end() ? nullptr : &found->second;
}

const CIconResource* CResources::FindIcon(std::uint32_t id) const
{
    const auto found = m_icons.find(id);
    return found == m_icons.end() ? nullptr : found->second.get();
}

const CVersionInfo* CResources::Version() const
{
    return m_version.get();
}
