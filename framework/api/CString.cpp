/*
 * Appends text and loads it from the program's string resources.
 */
#include "framework/api/CString.h"

#include "framework/resources/Resources.h"

CString& CString::operator+=(std::string_view text)
{
    m_text.append(text);
    return *this;
}

bool CString::LoadString(UINT id)
{
    const std::string* text = CResources::Get().FindString(id);
    m_text = text ? *text : std::string();
    // An empty resource string gives false, just as an unknown number does.
    return !m_text.empty();
}
