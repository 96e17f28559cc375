#include "framework/win32/Win32DialogWindow.h"

#include "framework/DialogTemplate.h"
#include "framework/IconResource.h"
#include "framework/Menu.h"
#include "framework/Wnd.h"
#include "framework/win32/Win32Canvas.h"
#include "framework/win32/Win32Native.h"
#include "framework/win32/Win32Platform.h"

namespace {

CWin32DialogLayout ToLayout(const CDialogTemplate& dialogTemplate)
{
    CWin32DialogLayout layout;
    layout.style = dialogTemplate.style;
    layout.exStyle = dialogTemplate.exStyle;
    layout.x = dialogTemplate.x;
    layout.y = dialogTemplate.y;
    layout.width = dialogTemplate.width;
    layout.height = dialogTemplate.height;
    layout.caption = win32::ToWide(dialogTemplate.caption);
    layout.fontPointSize = dialogTemplate.fontPointSize;
    layout.fontFace = win32::ToWide(dialogTemplate.fontFace);
    layout.fontWeight = dialogTemplate.fontWeight;
    layout.fontItalic = dialogTemplate.fontItalic;
    layout.fontCharset = dialogTemplate.fontCharset;
    for (const CDialogItemTemplate& item : dialogTemplate.items) {
        CWin32ControlLayout control;
        control.windowClass = win32::ToWide(item.windowClass);
        control.text = win32::ToWide(item.text);
        control.textOrdinal = item.textOrdinal;
        control.id = item.id;
        control.style = item.style;
        control.exStyle = item.exStyle;
        control.x = item.x;
        control.y = item.y;
        control.width = item.width;
        control.height = item.height;
        layout.items.push_back(control);
    }
    return layout;
}

CRect ToRect(const CWin32Rect& rect)
{
    return CRect{rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

CWin32DialogWindow::CWin32DialogWindow(const CDialogTemplate& dialogTemplate, CWnd& receiver, CWnd* owner)
    : m_receiver(receiver)
{
    auto* ownerWindow = owner ? static_cast<CWin32DialogWindow*>(owner->PlatformWindow()) : nullptr;
    CWin32DialogEvents& events = *this;
    m_host = std::make_unique<CWin32DialogHost>(ToLayout(dialogTemplate), events,
                                                ownerWindow ? ownerWindow->Host().Handle() : nullptr);
    CWin32Platform::Get().AddWindow(*this);
}

CWin32DialogWindow::~CWin32DialogWindow()
{
    EndLoop();
    CWin32Platform::Get().RemoveWindow(*this);
}

CWin32DialogWindow* CWin32DialogWindow::FromHandle(win32::WindowHandle window)
{
    CWin32DialogHost* host = CWin32DialogHost::FromHandle(window);
    return host ? static_cast<CWin32DialogWindow*>(&host->Events()) : nullptr;
}

std::intptr_t CWin32DialogWindow::OnDialogMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return m_receiver.SendMessage(message, wParam, lParam);
}

void CWin32DialogWindow::OnPaintMinimised(void* deviceContext)
{
    m_canvas = std::make_unique<CWin32Canvas>(*m_host, deviceContext);
    m_receiver.SendMessage(WM_PAINT);
    m_canvas.reset();
}

std::vector<CWin32MenuItem> CWin32DialogWindow::ExtraSystemMenuItems()
{
    std::vector<CWin32MenuItem> items;
    const CMenu* menu = m_receiver.GetSystemMenu(FALSE);
    if (!menu)
        return items;
    for (int position = 0; position < menu->GetMenuItemCount(); ++position) {
        const UINT id = menu->GetMenuItemID(position);
        // Move and Close are on the system's own menu already.
        if (id == SC_MOVE || id == SC_CLOSE)
            continue;
        items.push_back({menu->GetMenuState(position), id, win32::ToWide(menu->GetMenuString(position))});
    }
    return items;
}

void CWin32DialogWindow::Show()
{
    m_host->Show();
}

void CWin32DialogWindow::Hide()
{
    m_host->Hide();
}

void CWin32DialogWindow::Activate()
{
    m_host->Activate();
}

void CWin32DialogWindow::SetInputEnabled(bool enabled)
{
    m_host->SetInputEnabled(enabled);
}

void CWin32DialogWindow::SetBusy(bool busy)
{
    m_host->SetBusy(busy);
}

void CWin32DialogWindow::ShowBusyCursor(bool busy)
{
    m_host->ShowBusyCursor(busy);
}

std::string CWin32DialogWindow::Title() const
{
    return win32::ToUtf8(m_host->Title());
}

void CWin32DialogWindow::SetTitle(std::string_view title)
{
    m_host->SetTitle(win32::ToWide(title));
}

bool CWin32DialogWindow::IsMinimised() const
{
    return m_host->IsMinimised();
}

CRect CWin32DialogWindow::ClientRect() const
{
    return ToRect(m_host->ClientRect());
}

CRect CWin32DialogWindow::FrameRect() const
{
    return ToRect(m_host->FrameRect());
}

CRect CWin32DialogWindow::WorkArea() const
{
    return ToRect(m_host->WorkArea());
}

void CWin32DialogWindow::MoveFrameTo(int left, int top)
{
    m_host->MoveFrameTo(left, top);
}

bool CWin32DialogWindow::HasControl(int id) const
{
    return m_host->HasControl(id);
}

std::string CWin32DialogWindow::ControlText(int id) const
{
    return win32::ToUtf8(m_host->ControlText(id));
}

void CWin32DialogWindow::SetControlText(int id, std::string_view text)
{
    m_host->SetControlText(id, win32::ToWide(text));
}

void CWin32DialogWindow::ShowControl(int id, bool visible)
{
    m_host->ShowControl(id, visible);
}

void CWin32DialogWindow::EnableControl(int id, bool enabled)
{
    m_host->EnableControl(id, enabled);
}

void CWin32DialogWindow::FocusFirstTabStop()
{
    m_host->FocusFirstTabStop();
}

void CWin32DialogWindow::SetIcon(HICON icon)
{
    if (icon)
        m_host->SetIcon(static_cast<int>(icon->Id()));
}

void CWin32DialogWindow::StartSystemMove()
{
    m_host->StartSystemMove();
}

CPlatformCanvas* CWin32DialogWindow::PaintCanvas()
{
    return m_canvas.get();
}

void CWin32DialogWindow::RunLoop()
{
    win32::RunMessagesUntil(m_loopEnded);
}

void CWin32DialogWindow::EndLoop()
{
    m_loopEnded = true;
    win32::WakeMessageLoop();
}
