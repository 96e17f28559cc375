#pragma once

#include "framework/api/Handles.h"

#include <string>
#include <string_view>

// A dialog's text member: the file system's bytes (UTF-8 on Linux), as controls and the engine see them.
class CString {
public:
    CString() = default;
    CString(const char* text) : m_text(text ? text : "") {}
    CString(std::string text) : m_text(std::move(text)) {}
    CString(std::string_view text) : m_text(text) {}

    CString& operator+=(std::string_view text);

    // The number of bytes in the text.
    int GetLength() const { return static_cast<int>(m_text.size()); }

    // True when the text holds nothing.
    bool IsEmpty() const { return m_text.empty(); }

    // Replaces the text by string resource id; returns false, leaving the text empty, when there is none.
    bool LoadString(UINT id);

    // The text as a C string.
    operator const char*() const { return m_text.c_str(); }

    // The text as a standard string.
    operator const std::string&() const { return m_text; }
    const std::string& Str() const { return m_text; }

    bool operator==(const CString& other) const { return m_text == other.m_text; }
    bool operator==(const char* other) const { return m_text == (other ? other : ""); }

private:
    std::string m_text;
};
