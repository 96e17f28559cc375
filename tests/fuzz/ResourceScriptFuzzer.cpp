// Fuzzes the resource-script reader: the input is a script and up to three headers, split at NUL bytes.
// Whatever it holds, the reader must not crash, must give the same result when it reads the files
// again, must give the same result one line further down when the script starts with an empty line, and
// every error must start with "file:line: " for a file it read and a line that file has.
#include "framework/resources/ResourceScript.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kFileNames[] = {"main.rc", "a.h", "b.h", "c.h"};

[[noreturn]] void Fail(const std::string& what, const std::string& first, const std::string& second)
{
    std::fprintf(stderr, "%s\n--- first:\n%s\n--- second:\n%s\n", what.c_str(), first.c_str(), second.c_str());
    std::abort();
}

// Everything the script gives, as text that two readings can be compared by.
std::string Describe(const std::optional<CResourceScript>& script, const std::string& error)
{
    if (!script)
        return "error: " + error;
    std::string text;
    const auto add = [&text](const auto&... parts) { ((text += std::to_string(parts), text += ' '), ...); };
    const auto addText = [&text](const std::string& part) { text += '"' + part + "\" "; };
    for (const auto& [id, dialog] : script->Dialogs()) {
        text += "\ndialog ";
        add(id, dialog.id, dialog.style, dialog.exStyle, dialog.x, dialog.y, dialog.width, dialog.height,
            dialog.fontPointSize, dialog.fontWeight, dialog.fontItalic, dialog.fontCharset);
        addText(dialog.caption);
        addText(dialog.fontFace);
        for (const CDialogItemTemplate& item : dialog.items) {
            text += "\n  control ";
            add(item.textOrdinal, item.id, item.style, item.exStyle, item.x, item.y, item.width, item.height);
            addText(item.text);
            addText(item.windowClass);
        }
    }
    for (const auto& [id, string] : script->Strings()) {
        text += "\nstring ";
        add(id);
        addText(string);
    }
    for (const auto& [id, images] : script->Icons()) {
        text += "\nicon ";
        add(id);
        for (const std::string& image : images)
            addText(image);
    }
    if (const std::optional<CVersionInfo>& version = script->Version()) {
        text += "\nversion ";
        for (int i = 0; i < 4; ++i)
            add(version->fileVersion[i], version->productVersion[i]);
        add(version->fileFlagsMask, version->fileFlags, version->fileOs, version->fileType, version->fileSubtype);
        addText(version->stringTableKey);
        for (const auto& [key, value] : version->strings) {
            addText(key);
            addText(value);
        }
        for (const auto& [language, codePage] : version->translations)
            add(language, codePage);
    }
    return text;
}

// Checks that the error starts with one or more "file:line: " for files that were read and lines that
// those files have, followed by a message; gives the first line number.
int CheckErrorPlace(const std::string& error, const std::vector<CResourceFile>& files)
{
    std::string_view rest = error;
    int firstLine = 0;
    for (;;) {
        const auto file = std::find_if(files.begin(), files.end(), [&rest](const CResourceFile& candidate) {
            return rest.starts_with(std::string(candidate.name) + ":");
        });
        if (file == files.end())
            break;
        rest.remove_prefix(file->name.size() + 1);
        const std::size_t digits = rest.find_first_not_of("0123456789");
        if (digits == 0 || digits == std::string_view::npos || rest.substr(digits, 2) != ": " || digits > 9)
            Fail("an error without a line number after the file name", error, "");
        const int line = std::stoi(std::string(rest.substr(0, digits)));
        const int lines = static_cast<int>(std::count(file->content.begin(), file->content.end(), '\n')) + 1;
        if (line < 1 || line > lines)
            Fail("an error names a line that the file does not have", error, "");
        if (firstLine == 0)
            firstLine = line;
        rest.remove_prefix(digits + 2);
    }
    if (firstLine == 0 || rest.empty())
        Fail("an error does not start with file:line: and a message", error, "");
    return firstLine;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<CResourceFile> files;
    for (std::size_t start = 0; files.size() < std::size(kFileNames);) {
        const std::size_t end = files.size() + 1 < std::size(kFileNames) ? input.find('\0', start) : input.npos;
        files.push_back({kFileNames[files.size()], input.substr(start, end == input.npos ? input.npos : end - start)});
        if (end == input.npos)
            break;
        start = end + 1;
    }

    std::string error;
    const std::optional<CResourceScript> script = CResourceScript::Parse(files, error);
    const std::string first = Describe(script, error);

    std::string againError;
    const std::optional<CResourceScript> again = CResourceScript::Parse(files, againError);
    const std::string second = Describe(again, againError);
    if (first != second)
        Fail("a second reading gives another result", first, second);

    int line = 0;
    if (!script)
        line = CheckErrorPlace(error, files);

    // One empty line more at the start changes nothing but the first line number of an error.
    const std::string lowered = "\n" + std::string(files[0].content);
    std::vector<CResourceFile> loweredFiles = files;
    loweredFiles[0].content = lowered;
    std::string loweredError;
    const std::optional<CResourceScript> loweredScript = CResourceScript::Parse(loweredFiles, loweredError);
    std::string expected = first;
    if (!script) {
        const std::string place = "main.rc:" + std::to_string(line) + ":";
        expected = "error: main.rc:" + std::to_string(line + 1) + ":" + error.substr(place.size());
    }
    const std::string moved = Describe(loweredScript, loweredError);
    if (moved != expected)
        Fail("an empty first line changes the result", expected, moved);
    return 0;
}
