/*
 * Parses the first resource file into a fresh script object, which is handed out only when the
 * whole parse succeeds; otherwise the caller gets the parser's message.
 */
#include "framework/resources/ResourceScript.h"

#include "framework/resources/ResourceScriptParser.h"

std::optional<CResourceScript> CResourceScript::Parse(std::span<const CResourceFile> files, std::string& error)
{
    if (files.empty()) {
        error = "the program has no resource script";
        return std::nullopt;
    }
    CResourceScript script;
    CResourceScriptParser parser(files, script);
    if (!parser.ParseFile(files.front())) {
        error = parser.Error();
        return std::nullopt;
    }
    return script;
}
