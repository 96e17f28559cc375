/*
 * Gives a dialog and its labelled fields what a screen reader hears of them, by answering
 * WM_GETOBJECT in a window subclass. Attach and SetDescription go through Override, which installs
 * the subclass and leaves one heap-allocated CAccessibleOverride both as the subclass's data and
 * as a window property. At each request for the client object, AnswerObjectRequest wraps the
 * system's standard object in a CNamedAccessible that carries a copy of that override. The window
 * owns the override once it is installed and frees it at WM_NCDESTROY.
 */
#include "framework/win32/Win32ControlNames.h"

#include "framework/resources/ControlLabels.h"
#include "framework/resources/DialogTemplate.h"
#include "framework/win32/Win32Native.h"

#include <windows.h>
#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// The system tells subclasses apart by procedure and number together, so installing and removing
// must both pass this one.
constexpr UINT_PTR kSubclassId = 0x5A4E;  // the subclass that answers WM_GETOBJECT
// The window property that holds the subclass's override, for a later change of its description.
constexpr wchar_t kOverrideProperty[] = L"Zandrel.AccessibleOverride";

// A label's text as it is read: "&&" is one ampersand, any other "&" only marks the mnemonic.
std::wstring WithoutPrefixes(const std::string& text)
{
    std::string plain;
    for (std::size_t index = 0; index < text.size(); ++index) {
        // Skips one ampersand and takes the character after it as it stands, so "Save && &Exit"
        // becomes "Save & Exit". An ampersand at the very end has nothing after it to mark and is
        // kept.
        if (text[index] == '&' && index + 1 < text.size())
            ++index;
        plain += text[index];
    }
    return win32::ToWide(plain);
}

// What a window's accessible object says instead of the system's standard object: a name, a role or both.
struct CAccessibleOverride {
    std::wstring name;       // empty: the standard object's name
    long role = 0;           // 0: the standard object's role
    bool described = false;  // false: the standard object's description
    std::wstring description;
};

// CHILDID_SELF is 0 and means the object itself; other numbers mean parts within the control,
// which keep the standard object's answers.
bool IsSelf(const VARIANT& child)
{
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// The system's standard accessible object of a window, with its own name and role for the window itself.
class CNamedAccessible : public IAccessible {
public:
    // Takes over the caller's reference to the standard object, which Release gives back at the
    // end. The override is copied because a screen reader may hold this object after the window
    // has freed its own.
    CNamedAccessible(IAccessible* standard, const CAccessibleOverride& override)
        : m_standard(standard), m_override(override)
    {
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override
    {
        if (!object)
            return E_POINTER;
        // COM recognises an object by its IUnknown pointer, so these three interfaces all give the
        // same one.
        if (id == IID_IUnknown || id == IID_IDispatch || id == IID_IAccessible) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // Other interfaces (IEnumVARIANT, IOleWindow) are the standard object's own.
        return m_standard->QueryInterface(id, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The count is kept in a local because the object no longer exists when the value is
        // returned.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) {
            m_standard->Release();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override { return m_standard->GetTypeInfoCount(count); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override
    {
        return m_standard->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) override
    {
        return m_standard->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argumentError) override
    {
        return m_standard->Invoke(member, id, locale, flags, parameters, result, exception, argumentError);
    }

    // IAccessible: the name and role of the window itself are the override's; the rest is the standard's.
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override
    {
        // An empty name in the override hands the question on, as for the dialog, whose override
        // sets only a role.
        if (!IsSelf(child) || m_override.name.empty())
            return m_standard->get_accName(child, name);
        if (!name)
            return E_POINTER;
        *name = ::SysAllocString(m_override.name.c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override
    {
        if (!IsSelf(child) || m_override.role == 0)
            return m_standard->get_accRole(child, role);
        if (!role)
            return E_POINTER;
        ::VariantInit(role);
        role->vt = VT_I4;
        role->lVal = m_override.role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override { return m_standard->get_accParent(parent); }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override { return m_standard->get_accChildCount(count); }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override
    {
        return m_standard->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override
    {
        return m_standard->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override
    {
        // The flag decides, not the text, so a description that was set to nothing still replaces
        // the standard one; SysAllocString gives a valid string of length 0 for it.
        if (!IsSelf(child) || !m_override.described)
            return m_standard->get_accDescription(child, text);
        if (!text)
            return E_POINTER;
        *text = ::SysAllocString(m_override.description.c_str());
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override
    {
        return m_standard->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override
    {
        return m_standard->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override
    {
        return m_standard->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override
    {
        return m_standard->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return m_standard->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override
    {
        return m_standard->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override
    {
        return m_standard->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override
    {
        return m_standard->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override
    {
        return m_standard->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override
    {
        return m_standard->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override
    {
        return m_standard->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override
    {
        return m_standard->accDoDefaultAction(child);
    }
    // A name put here goes to the standard object only; get_accName goes on giving the override's
    // name where there is one.
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override
    {
        return m_standard->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override
    {
        return m_standard->put_accValue(child, value);
    }

private:
    // Private, so that the object can only live on the heap and end through Release.
    virtual ~CNamedAccessible() = default;

    // Starts at 1 for the creator, which must call Release once when it is done.
    LONG m_references = 1;
    IAccessible* m_standard;
    CAccessibleOverride m_override;
};

// Answers a request for the window's client object with the standard object under the override.
LRESULT CALLBACK AnswerObjectRequest(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    const auto* override = reinterpret_cast<const CAccessibleOverride*>(data);  // read anew at each request
    // WM_NCDESTROY is the last message a window gets, so the override is freed here. The subclass
    // and the property go first, so that neither is left pointing at freed memory; DefSubclassProc
    // still passes the message on.
    if (message == WM_NCDESTROY) {
        ::RemoveWindowSubclass(window, AnswerObjectRequest, kSubclassId);
        ::RemovePropW(window, kOverrideProperty);
        delete override;
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    // Compares only the low 32 bits: OBJID_CLIENT is -4, which can arrive in a 64-bit lParam as
    // 0xFFFFFFFC or sign-extended, and both must match.
    if (message != WM_GETOBJECT || static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT))
        return ::DefSubclassProc(window, message, wParam, lParam);
    IAccessible* standard = nullptr;
    // Without a standard object there is nothing to wrap, so the window gives its usual answer.
    if (FAILED(::CreateStdAccessibleObject(window, OBJID_CLIENT, IID_IAccessible, reinterpret_cast<void**>(&standard))))
        return ::DefSubclassProc(window, message, wParam, lParam);
    auto* named = new CNamedAccessible(standard, *override);
    const LRESULT result = ::LresultFromObject(IID_IAccessible, wParam, named);
    // LresultFromObject takes the references it needs, so this drops only the creator's. If it
    // failed, this is the last one and frees both the wrapper and the standard object.
    named->Release();
    return result;
}

bool Override(HWND window, CAccessibleOverride override, const char* what)
{
    // The unique_ptr frees the override if the subclass cannot be installed; after that the
    // subclass holds the pointer and release() leaves the freeing to WM_NCDESTROY.
    auto owned = std::make_unique<CAccessibleOverride>(std::move(override));
    if (!::SetWindowSubclass(window, AnswerObjectRequest, kSubclassId, reinterpret_cast<DWORD_PTR>(owned.get()))) {
        std::fprintf(stderr, "Cannot give %s its name for screen readers: error %lu\n", what, ::GetLastError());
        return false;
    }
    // Not a failure of the call: the subclass already has the pointer as its data and answers with
    // the name and role. Only SetDescription needs the property.
    if (!::SetPropW(window, kOverrideProperty, owned.get()))
        std::fprintf(stderr, "Cannot keep what %s tells screen readers: error %lu\n", what, ::GetLastError());
    owned.release();
    return true;
}

}  // namespace

// Must run on the thread that owns the dialog, once its controls exist, since SetWindowSubclass
// does not work across threads. A field that fails is reported and the others are still done; the
// result is true only when all succeeded.
bool CWin32ControlNames::Attach(void* window, const CDialogTemplate& dialogTemplate)
{
    if (!window)
        return false;
    const HWND dialog = static_cast<HWND>(window);
    // Only the role is set; the empty name leaves the dialog's name to the standard object.
    bool attached = Override(dialog, {std::wstring(), ROLE_SYSTEM_DIALOG}, dialogTemplate.caption.c_str());
    for (const CControlLabel& label : CControlLabels::Find(dialogTemplate)) {
        // A label holds two indexes into the template's items: the field that gets the name and
        // the static text that supplies it.
        const CDialogItemTemplate& field = dialogTemplate.items[label.field];
        const HWND control = ::GetDlgItem(dialog, field.id);
        const std::string what = "the field labelled \"" + dialogTemplate.items[label.label].text + "\"";
        if (!control) {
            std::fprintf(stderr, "Cannot give %s its name for screen readers: the dialog has no control %d\n",
                         what.c_str(), field.id);
            attached = false;
            continue;
        }
        // Override stands before && so that it still runs after an earlier field has failed. Role
        // 0 keeps the control's standard role.
        attached =
            Override(control, {WithoutPrefixes(dialogTemplate.items[label.label].text), 0}, what.c_str()) && attached;
    }
    return attached;
}

// Changes the override that the window already has, so a field named by Attach keeps its name. A
// control without one first gets an empty override, which leaves name and role to the standard
// object.
bool CWin32ControlNames::SetDescription(void* control, const std::string& text)
{
    const HWND window = static_cast<HWND>(control);
    if (!::GetPropW(window, kOverrideProperty) && !Override(window, {}, "the results pane"))
        return false;
    auto* override = static_cast<CAccessibleOverride*>(::GetPropW(window, kOverrideProperty));
    // Override also succeeds when the property could not be set, so the pointer is looked up again
    // and checked.
    if (!override) {
        std::fprintf(stderr, "Cannot offer the results pane's last line to screen readers: it keeps no override\n");
        return false;
    }
    // Writes into the same object that the subclass reads, so the next request carries the new
    // text. The event comes after the change, because a screen reader may ask as soon as it hears
    // of it.
    override->described = true;
    override->description = win32::ToWide(text);
    ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, window, OBJID_CLIENT, CHILDID_SELF);
    return true;
}
