/*
 * Builds constant tables that turn a message number into a typed member call. The ON_ macros write
 * entries whose call is a function template instantiated for one handler; that function casts the
 * target back to the handler's class and unpacks wParam and lParam as the signature needs.
 * DECLARE_MESSAGE_MAP goes into the class, while BEGIN_MESSAGE_MAP, the entries and
 * END_MESSAGE_MAP together define its two map functions in a source file. The virtual function
 * gives the map to start from, and the base pointers lead on from there.
 */
#pragma once

// Message maps: a static table per class that binds window messages and control notifications to
// handler members, searched from the most derived class to its bases.

#include "framework/api/Handles.h"

class CCmdTarget;

// Calls one handler member on a target, unpacking the message's arguments for its signature.
using AFX_HANDLER_CALL = LRESULT (*)(CCmdTarget& target, WPARAM wParam, LPARAM lParam);

// One entry of a message map; for WM_COMMAND the notification code and the control or command
// identifier select the entry too.
struct CMessageMapEntry {
    UINT message;
    // The macros leave code and id at 0 for messages other than WM_COMMAND, and CWnd::WindowProc
    // looks such messages up with 0 for both.
    UINT code;
    UINT id;
    AFX_HANDLER_CALL call;
};

// A class's message map: its own entries, ended by an entry without a call, and its base's map.
struct CMessageMap {
    // A function and not a pointer to the map, because each map is a static inside its class's
    // function and is reached by calling it.
    const CMessageMap* (*base)();
    const CMessageMapEntry* entries;
};

namespace afx {

// Left undefined, so a handler that does not fit the specialisation below, such as a const member
// function, fails to compile.
template <class Member> struct CMemberOf;

template <class Result, class Class, class... Arguments> struct CMemberOf<Result (Class::*)(Arguments...)> {
    using Type = Class;
};

// The class that declares the handler, which for an inherited handler is the base:
// &ThisClass::OnPaint gives CWnd when only CWnd declares OnPaint.
template <auto Handler> using HandlerClass = typename CMemberOf<decltype(Handler)>::Type;

// void Handler()
template <auto Handler> LRESULT CallPlain(CCmdTarget& target, WPARAM, LPARAM)
{
    (static_cast<HandlerClass<Handler>&>(target).*Handler)();
    return 0;
}

// void Handler(UINT id, LPARAM lParam)
template <auto Handler> LRESULT CallSysCommand(CCmdTarget& target, WPARAM wParam, LPARAM lParam)
{
    (static_cast<HandlerClass<Handler>&>(target).*Handler)(static_cast<UINT>(wParam), lParam);
    return 0;
}

// HCURSOR Handler()
template <auto Handler> LRESULT CallQueryDragIcon(CCmdTarget& target, WPARAM, LPARAM)
{
    // The icon pointer travels as an LRESULT, and CWnd::ReceiveDragIconQuery casts it back.
    return reinterpret_cast<LRESULT>((static_cast<HandlerClass<Handler>&>(target).*Handler)());
}

// void Handler(HDROP drop)
template <auto Handler> LRESULT CallDropFiles(CCmdTarget& target, WPARAM wParam, LPARAM)
{
    (static_cast<HandlerClass<Handler>&>(target).*Handler)(reinterpret_cast<HDROP>(wParam));
    return 0;
}

// LRESULT Handler(WPARAM, LPARAM)
template <auto Handler> LRESULT CallMessage(CCmdTarget& target, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<HandlerClass<Handler>&>(target).*Handler)(wParam, lParam);
}

}  // namespace afx

// Leaves the access at protected for whatever follows in the class. The static function gives the
// map of the class it is named through, the virtual one that of the object's actual class.
#define DECLARE_MESSAGE_MAP()                                                                                          \
protected:                                                                                                             \
    static const CMessageMap* GetThisMessageMap();                                                                     \
    const CMessageMap* GetMessageMap() const override;

// Leaves GetThisMessageMap and its table open, so the entries must follow directly and
// END_MESSAGE_MAP must close them. ThisClass is the name through which the ON_WM_ macros find
// their handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                                                         \
    const CMessageMap* theClass::GetMessageMap() const                                                                 \
    {                                                                                                                  \
        return GetThisMessageMap();                                                                                    \
    }                                                                                                                  \
    const CMessageMap* theClass::GetThisMessageMap()                                                                   \
    {                                                                                                                  \
        using ThisClass [[maybe_unused]] = theClass;                                                                   \
        using TheBaseClass = baseClass;                                                                                \
        static constexpr CMessageMapEntry entries[] = {

// The null call has to mark the end because CMessageMap stores no length for its entries.
#define END_MESSAGE_MAP()                                                                                              \
    {                                                                                                                  \
        0, 0, 0, nullptr                                                                                               \
    }                                                                                                                  \
    }                                                                                                                  \
    ;                                                                                                                  \
    static constexpr CMessageMap messageMap = {&TheBaseClass::GetThisMessageMap, entries};                             \
    return &messageMap;                                                                                                \
    }

// BN_CLICKED is 0 in Win32, so this entry answers a button's click as well as a menu command with
// the same identifier.
#define ON_COMMAND(id, memberFunction) {WM_COMMAND, 0, static_cast<UINT>(id), &afx::CallPlain<memberFunction>},
#define ON_BN_CLICKED(id, memberFunction)                                                                              \
    {WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), &afx::CallPlain<memberFunction>},
#define ON_EN_CHANGE(id, memberFunction)                                                                               \
    {WM_COMMAND, EN_CHANGE, static_cast<UINT>(id), &afx::CallPlain<memberFunction>},
// The handler's result becomes the result of the message, unlike that of the void handlers, which
// yield 0.
#define ON_MESSAGE(message, memberFunction) {message, 0, 0, &afx::CallMessage<memberFunction>},
// This and the ON_WM_ macros below take no handler name: the class or one of its bases must have a
// member of the name written here, with the signature that the afx function calls.
#define ON_WM_SYSCOMMAND() {WM_SYSCOMMAND, 0, 0, &afx::CallSysCommand<&ThisClass::OnSysCommand>},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, &afx::CallPlain<&ThisClass::OnDestroy>},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, &afx::CallPlain<&ThisClass::OnPaint>},
#define ON_WM_QUERYDRAGICON() {WM_QUERYDRAGICON, 0, 0, &afx::CallQueryDragIcon<&ThisClass::OnQueryDragIcon>},
#define ON_WM_DROPFILES() {WM_DROPFILES, 0, 0, &afx::CallDropFiles<&ThisClass::OnDropFiles>},
