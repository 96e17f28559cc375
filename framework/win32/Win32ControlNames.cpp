#include "framework/win32/Win32ControlNames.h"

#include "framework/resources/ControlLabels.h"
#include "framework/resources/DialogTemplate.h"
#include "framework/win32/Win32Native.h"

#include <windows.h>
#include <initguid.h>
#include <oleacc.h>

#include <cstdio>

namespace {

// A label's text as it is read: "&&" is one ampersand, any other "&" only marks the mnemonic.
std::string WithoutPrefixes(const std::string& text)
{
    std::string plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] == '&' && index + 1 < text.size())
            ++index;
        plain += text[index];
    }
    return plain;
}

// The system's annotation service on this thread, with COM started for as long as it lives.
class CAnnotationService {
public:
    CAnnotationService()
    {
        const HRESULT started = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_started = SUCCEEDED(started);
        const HRESULT made = ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                                IID_IAccPropServices, reinterpret_cast<void**>(&m_services));
        if (FAILED(made)) {
            std::fprintf(stderr,
                         "Cannot name the dialog's fields for screen readers: the annotation service "
                         "failed with 0x%08lx\n",
                         static_cast<unsigned long>(made));
            m_services = nullptr;
        }
    }
    ~CAnnotationService()
    {
        if (m_services)
            m_services->Release();
        if (m_started)
            ::CoUninitialize();
    }
    CAnnotationService(const CAnnotationService&) = delete;
    CAnnotationService& operator=(const CAnnotationService&) = delete;

    IAccPropServices* operator->() const { return m_services; }
    explicit operator bool() const { return m_services != nullptr; }

private:
    bool m_started = false;
    IAccPropServices* m_services = nullptr;
};

}  // namespace

std::vector<int> CWin32ControlNames::Annotate(void* window, const CDialogTemplate& dialogTemplate)
{
    std::vector<int> named;
    const std::vector<CControlLabel> labels = CControlLabels::Find(dialogTemplate);
    if (!window || labels.empty())
        return named;
    CAnnotationService services;
    if (!services)
        return named;
    for (const CControlLabel& label : labels) {
        const int id = dialogTemplate.items[label.field].id;
        const HWND field = ::GetDlgItem(static_cast<HWND>(window), id);
        if (!field)
            continue;
        const std::wstring name = win32::ToWide(WithoutPrefixes(dialogTemplate.items[label.label].text));
        const HRESULT set = services->SetHwndPropStr(field, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, name.c_str());
        if (FAILED(set)) {
            std::fprintf(stderr, "Cannot name the field %d \"%s\" for screen readers: error 0x%08lx\n", id,
                         dialogTemplate.items[label.label].text.c_str(), static_cast<unsigned long>(set));
            continue;
        }
        named.push_back(id);
    }
    return named;
}

void CWin32ControlNames::Clear(void* window, const std::vector<int>& controlIds)
{
    if (!window || controlIds.empty())
        return;
    CAnnotationService services;
    if (!services)
        return;
    MSAAPROPID name = PROPID_ACC_NAME;
    for (const int id : controlIds) {
        const HWND field = ::GetDlgItem(static_cast<HWND>(window), id);
        if (field)
            services->ClearHwndProps(field, OBJID_CLIENT, CHILDID_SELF, &name, 1);
    }
}
