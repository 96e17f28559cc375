/*
 * Builds a dialog out of Qt widgets from a template and carries traffic both ways: clicks, edits,
 * keys, paints and close requests go to the receiver, while the program's calls look a control up
 * by its identifier and change its widget. The controls are made in template order and stay in
 * that order, which the labels, the tab order, the arrow-key groups and the hit test rely on.
 * MoveFrameTo, Show, Paint and OnFrameMoved share the placement fields, so that a frame whose size
 * is learnt late still ends up centred where it was meant to be. A modal run blocks in
 * RunModalLoop until EndModalLoop.
 */
#include "framework/qt/QtDialogWindow.h"

#include "framework/platform/WindowReceiver.h"
#include "framework/qt/QtCanvas.h"
#include "framework/qt/QtDialogUnits.h"
#include "framework/qt/QtDialogWidget.h"
#include "framework/qt/QtDropTarget.h"
#include "framework/qt/QtGroupBox.h"
#include "framework/qt/QtIcons.h"
#include "framework/qt/QtOutcomeNotice.h"
#include "framework/qt/QtPlatform.h"
#include "framework/qt/QtSystemMenu.h"
#include "framework/qt/QtText.h"
#include "framework/resources/DialogTemplate.h"
#include "framework/resources/Resources.h"

#include <QEventLoop>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QAccessible>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

// The size of the general font that Qt and the common desktops give when the user has not changed it.
// A desktop font of this size draws a dialog at its template's point size; a larger one draws it larger
// by as much.
constexpr double kStandardDesktopPointSize = 9.0;

// The size of the desktop's general font in points, whether the desktop gives it in points or pixels.
double DesktopPointSize(const QFont& desktop)
{
    // A font that was set in pixels reports -1 here; the size in points then comes from the font
    // that Qt matched to it.
    if (desktop.pointSizeF() > 0)
        return desktop.pointSizeF();
    const double measured = QFontInfo(desktop).pointSizeF();
    return measured > 0 ? measured : kStandardDesktopPointSize;
}

// The dialog's font: the template's face where the system has it, else the desktop's own, at the
// template's point size scaled as the user scaled the desktop's font.
QFont DialogFont(const CDialogTemplate& dialogTemplate)
{
    const QFont desktop = QApplication::font();
    QFont font = desktop;
    const QString requested = CQtText::ToQString(dialogTemplate.fontFace);
    if (!requested.isEmpty() && QFontDatabase::hasFamily(requested))
        font.setFamily(requested);
    // A template without a usable size counts as 8 points.
    const double templateSize = dialogTemplate.fontPointSize > 0 ? dialogTemplate.fontPointSize : 8;
    // An 8 point template stays at 8 points on a 9 point desktop, and becomes 8 * 12 / 9, about
    // 10.7 points, on a 12 point one.
    font.setPointSizeF(templateSize * DesktopPointSize(desktop) / kStandardDesktopPointSize);
    // The weight is reduced to plain or bold: 400 stays plain, 600 and 700 come out bold.
    font.setBold(dialogTemplate.fontWeight >= 600);
    font.setItalic(dialogTemplate.fontItalic);
    return font;
}

// How often a newly shown window looks for the frame that the window manager gives it, how long it
// goes on looking once the frame has come (it may come in steps), and how long it looks at most: a
// window manager on a busy machine may take many seconds, and a desktop without one never frames it.
constexpr int kFrameWatchMilliseconds = 25;
// 40 ticks of 25 ms: one second without a further change of size.
constexpr int kFrameSettledTicks = 40;
// 2400 ticks of 25 ms: one minute.
constexpr int kFrameWatchTicks = 2400;

bool IsClass(const CDialogItemTemplate& item, const char* name)
{
    // Window class names are compared without regard to case, as Windows does.
    return QString::fromStdString(item.windowClass).compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

Qt::WindowFlags FrameFlags(DWORD style, bool owned)
{
    // CustomizeWindowHint turns off Qt's default title bar hints, so the window asks only for the
    // parts that the style bits add below.
    Qt::WindowFlags flags = owned ? Qt::Dialog : Qt::Window;
    flags |= Qt::CustomizeWindowHint;
    if (style & WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

}  // namespace

CQtDialogWindow::CQtDialogWindow(CQtPlatform& platform, const CDialogTemplate& dialogTemplate,
                                 CWindowReceiver& receiver, CPlatformWindow* owner)
    : m_platform(platform),
      m_receiver(receiver),
      m_widget(std::make_unique<CQtDialogWidget>(*this)),
      m_defaultButtonId(IDOK)
{
    const bool owned = owner != nullptr;
    m_widget->setWindowFlags(FrameFlags(dialogTemplate.style, owned));
    m_widget->setWindowTitle(CQtText::ToQString(dialogTemplate.caption));
    m_widget->setFont(DialogFont(dialogTemplate));
    // The units are measured from the widget's font, so the font has to be set before this; the
    // window's size and the place of each control then grow with it.
    const CQtDialogUnits units(m_widget->font());
    m_widget->setFixedSize(units.ToPixelsX(dialogTemplate.width), units.ToPixelsY(dialogTemplate.height));
    if (owned) {
        // Modal to its owner, as the platform's own modality is: the owner takes no input, and the
        // window manager keeps this window above it.
        m_widget->setWindowModality(Qt::WindowModal);
        // windowHandle is null until the native window exists; winId creates it, so that the
        // transient parent can be set before the first show.
        m_widget->winId();
        // The cast requires that an owner is itself a CQtDialogWindow.
        QWidget* ownerWidget = static_cast<CQtDialogWindow*>(owner)->Widget();
        m_widget->windowHandle()->setTransientParent(ownerWidget->windowHandle());
    }

    for (const CDialogItemTemplate& item : dialogTemplate.items)
        CreateControl(item, units);
    // The labels are indices into the controls, which holds because CreateControl adds exactly one
    // entry for each template item, in order.
    m_labels = CControlLabels::Find(dialogTemplate);
    NameFields();
    // The first button with the default style is the one that Enter presses; without one, the
    // identifier stays IDOK, whether or not a control has it.
    const auto defaultButton =
        std::find_if(dialogTemplate.items.begin(), dialogTemplate.items.end(), [](const CDialogItemTemplate& item) {
            return IsClass(item, "Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
        });
    if (defaultButton != dialogTemplate.items.end())
        m_defaultButtonId = defaultButton->id;

    // Chains the focusable controls in template order, pair by pair: for A, B and C the calls are
    // (A, B) and (B, C). Labels, group boxes and icons have no focus policy and are left out.
    QWidget* previous = nullptr;
    for (const CControl& control : m_controls) {
        if (control.widget->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control.widget);
        previous = control.widget;
    }
    // Up to here, writing the initial texts must not reach the receiver as changes; the platform
    // is told of the window only once it is complete.
    m_creating = false;
    m_platform.AddWindow(*this);
}

CQtDialogWindow::~CQtDialogWindow()
{
    EndModalLoop();
    m_platform.RemoveWindow(*this);
}

// Picks the widget from the window class and the style bits, the narrower test first: a group box
// is also of class Button and a multi-line edit also of class Edit, so swapping the branches would
// make the wrong widget. Whatever matches no branch, an unknown class included, becomes a text
// label.
void CQtDialogWindow::CreateControl(const CDialogItemTemplate& item, const CQtDialogUnits& units)
{
    QWidget* widget = nullptr;
    Kind kind = Kind::Label;
    const QString text = CQtText::ToQString(item.text);
    QWidget* parent = m_widget.get();

    if (IsClass(item, "Button") && (item.style & BS_TYPEMASK) == BS_GROUPBOX) {
        kind = Kind::GroupBox;
        widget = new CQtGroupBox(text, parent);
    } else if (IsClass(item, "Button")) {
        kind = Kind::PushButton;
        auto* button = new QPushButton(text, parent);
        // UpdateDefaultButton alone decides which button carries the default mark, so Qt is kept
        // from moving it with the focus.
        button->setAutoDefault(false);
        button->setDefault((item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // The identifier is captured by value, since the item belongs to the template, which need
        // not live as long as the button.
        QObject::connect(button, &QPushButton::clicked, button, [this, id = item.id] { SendCommand(id, true); });
        widget = button;
    } else if (IsClass(item, "Edit") && (item.style & ES_MULTILINE)) {
        kind = Kind::TextEdit;
        auto* edit = new QPlainTextEdit(parent);
        edit->setReadOnly(item.style & ES_READONLY);
        // Has to follow setReadOnly, which sets the interaction flags itself and leaves selection
        // by mouse only; the keyboard flag lets the text be walked through and selected without a
        // mouse.
        if (item.style & ES_READONLY)
            edit->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Tab moves on to the next control instead of putting a tab character into the text.
        edit->setTabChangesFocus(true);
        // The scroll bar style also decides the wrapping: with WS_HSCROLL long lines run on to the
        // right, without it they break at the edit's width.
        edit->setLineWrapMode((item.style & WS_HSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        edit->setVerticalScrollBarPolicy((item.style & WS_VSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        edit->setHorizontalScrollBarPolicy((item.style & WS_HSCROLL) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
        if (!(item.style & WS_BORDER))
            edit->setFrameShape(QFrame::NoFrame);
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this, id = item.id] { SendTextChange(id); });
        widget = edit;
    } else if (IsClass(item, "Edit")) {
        kind = Kind::LineEdit;
        auto* edit = new QLineEdit(parent);
        edit->setReadOnly(item.style & ES_READONLY);
        edit->setFrame(item.style & WS_BORDER);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [this, id = item.id] { SendTextChange(id); });
        widget = edit;
    } else if (IsClass(item, "Static") && (item.style & SS_TYPEMASK) == SS_ICON) {
        kind = Kind::Icon;
        auto* label = new QLabel(parent);
        // An icon is a square of the system's icon size; only its position comes from the
        // template, so the general geometry step further down leaves it out.
        const int size = m_platform.GetSystemMetrics(SM_CXICON);
        label->setPixmap(CQtIcons::Image(CResources::Get().FindIcon(static_cast<UINT>(item.textOrdinal)), size,
                                         label->devicePixelRatioF()));
        label->setGeometry(units.ToPixelsX(item.x), units.ToPixelsY(item.y), size, size);
        widget = label;
    } else {
        auto* label = new QLabel(parent);
        // Left to itself, a QLabel guesses whether its text is rich text, and a message with
        // something like a tag in it would lose that part.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (item.style & SS_SUNKEN) {
            label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
            label->setMargin(units.ToPixelsX(2));
        }
        widget = label;
    }

    if (kind != Kind::Icon)
        widget->setGeometry(units.ToPixelsX(item.x), units.ToPixelsY(item.y), units.ToPixelsX(item.width),
                            units.ToPixelsY(item.height));
    // Without WS_TABSTOP an edit or button can still be clicked into, but Tab and
    // FocusFirstTabStop pass it by.
    const bool tabStop = item.style & WS_TABSTOP;
    if (kind == Kind::PushButton || kind == Kind::LineEdit || kind == Kind::TextEdit)
        widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    else
        widget->setFocusPolicy(Qt::NoFocus);
    widget->setEnabled(!(item.style & WS_DISABLED));
    // The window itself is still hidden, so a visible control appears together with it; one
    // without WS_VISIBLE stays hidden until ShowControl.
    widget->setVisible(item.style & WS_VISIBLE);
    // The entry starts with empty texts and must be in the list first, because WriteText fills
    // both texts in as it sets the widget's.
    m_controls.push_back({item.id, item.style, kind, widget, std::string(), QString()});
    WriteText(m_controls.back(), item.text);
}

// The accessible names are copies of the label texts, so this runs once all controls exist and
// again whenever WriteText changes a label or a group box.
void CQtDialogWindow::NameFields()
{
    for (const CControlLabel& pair : m_labels) {
        QWidget* field = m_controls[pair.field].widget;
        QWidget* label = m_controls[pair.label].widget;
        if (auto* text = qobject_cast<QLabel*>(label)) {
            // The buddy gives the field its labelled-by relation and the label its label-for relation.
            text->setBuddy(field);
            field->setAccessibleName(text->text());
        } else {
            // A field can also be named by a group box, whose accessible name WriteText has set
            // beforehand.
            field->setAccessibleName(label->accessibleName());
        }
    }
}

void CQtDialogWindow::AnnounceOutcome(int id, std::string_view text)
{
    // An outcome for an identifier that no control has is dropped without a word.
    CControl* control = Find(id);
    if (!control)
        return;
    const QString outcome = CQtText::ToQString(text);
    // Qt tells of the new description with a description-changed event of its own.
    control->widget->setAccessibleDescription(outcome);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The announcement carries the text itself, so it can be spoken while the focus is on another
    // control.
    QAccessibleAnnouncementEvent announcement(control->widget, outcome);
    QAccessible::updateAccessibility(&announcement);
#else
    // Before Qt 6.8 there is no announcement: a notification that shows is what a screen reader speaks
    // unasked, wherever the focus is.
    if (!m_outcomeNotice)
        m_outcomeNotice = new CQtOutcomeNotice(m_widget.get());
    m_outcomeNotice->Present(outcome);
#endif
}

CQtDialogWindow* CQtDialogWindow::Holding(const QWidget* widget)
{
    if (!widget)
        return nullptr;
    // The cast yields null for top-level widgets of other kinds, such as a popup menu.
    auto* top = dynamic_cast<CQtDialogWidget*>(widget->window());
    return top ? &top->Window() : nullptr;
}

QWidget* CQtDialogWindow::Widget() const
{
    return m_widget.get();
}

// Where items share an identifier, only the first in template order can be reached by it. The
// pointer stays valid for the window's life, as the list does not grow after the constructor.
const CQtDialogWindow::CControl* CQtDialogWindow::Find(int id) const
{
    const auto found =
        std::find_if(m_controls.begin(), m_controls.end(), [id](const CControl& control) { return control.id == id; });
    return found == m_controls.end() ? nullptr : &*found;
}

CQtDialogWindow::CControl* CQtDialogWindow::Find(int id)
{
    return const_cast<CControl*>(static_cast<const CQtDialogWindow*>(this)->Find(id));
}

QWidget* CQtDialogWindow::Control(int id) const
{
    const CControl* control = Find(id);
    return control ? control->widget : nullptr;
}

int CQtDialogWindow::ControlId(const QWidget* widget) const
{
    const auto found = std::find_if(m_controls.begin(), m_controls.end(),
                                    [widget](const CControl& control) { return control.widget == widget; });
    return found == m_controls.end() ? 0 : found->id;
}

// The flag tells the receiver whether the command comes from a control, by a click or by Enter on
// its behalf, or from the keyboard alone.
void CQtDialogWindow::SendCommand(int id, bool fromControl)
{
    if (m_creating)
        return;
    m_receiver.ReceiveCommand(id, fromControl);
}

// Qt's textChanged signals also fire when the program sets the text, so once the window is made a
// SetControlText that changes an edit is reported here just like typing.
void CQtDialogWindow::SendTextChange(int id)
{
    if (m_creating)
        return;
    m_receiver.ReceiveTextChange(id);
}

void CQtDialogWindow::Show()
{
    m_widget->show();
    // The frame may already be known right after the show; the timer below deals with one that
    // comes later.
    OnFrameMoved();
    Activate();
    if (!m_placed)
        return;
    // No event tells when the window manager has framed the window: look now and then in the first seconds.
    auto* watch = new QTimer(m_widget.get());
    watch->setInterval(kFrameWatchMilliseconds);
    // The settled count stays at -1 until a tick sees the size change, and starts again from 0 at
    // each further change. A frame seen at tick 12 ends the watch at tick 52, after 1.3 seconds; a
    // window that never gets one is watched for all 2400 ticks. The timer goes by deleteLater
    // because it is still inside its own signal, and as a child of the widget it cannot outlive
    // the window.
    QObject::connect(watch, &QTimer::timeout, watch, [this, watch, ticks = 0, settledTicks = -1]() mutable {
        const QSize before = m_placedFrame;
        OnFrameMoved();
        if (m_placedFrame != before)
            settledTicks = 0;
        else if (settledTicks >= 0)
            ++settledTicks;
        if (settledTicks >= kFrameSettledTicks || ++ticks >= kFrameWatchTicks)
            watch->deleteLater();
    });
    watch->start();
}

void CQtDialogWindow::OnFrameMoved()
{
    // Until the window is framed, this is the size of the bare widget. A move by the user leaves
    // the size as it was and so ends at the next check, without the window being pulled back.
    const QSize frame = m_widget->frameGeometry().size();
    if (!m_placed || frame == m_placedFrame)
        return;
    // The frame's size became known only now, as the window manager framed the window: keep the
    // frame's centre where it was meant to be.
    const QSize growth = frame - m_placedFrame;
    // Half the growth goes to each side. A window placed at (100, 100) with size 400 x 300 that
    // grows to 410 x 330 moves to (95, 85), and its centre stays at (300, 250).
    m_placement -= QPoint(growth.width() / 2, growth.height() / 2);
    // The new size must be stored before the move, since the move can call this method again
    // through moveEvent; the equal sizes then end the recursion.
    m_placedFrame = frame;
    m_widget->move(m_placement);
}

void CQtDialogWindow::OnActivatedWhileDisabled()
{
    // With no modal widget up, or with this window as the modal one, there is nothing to bring
    // forward.
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_widget.get())
        return;
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        modal->raise();
    modal->activateWindow();
}

void CQtDialogWindow::Hide()
{
    m_widget->hide();
}

void CQtDialogWindow::Activate()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        m_widget->raise();
    m_widget->activateWindow();
}

// Sets a flag that the event handlers ask for; the Qt widget itself stays enabled and is not
// greyed.
void CQtDialogWindow::SetInputEnabled(bool enabled)
{
    // Only the step from enabled to disabled notes the focus. A second call to disable would
    // otherwise overwrite it with whatever a click has focused in the meantime.
    if (!enabled && m_inputEnabled)
        m_focusWhenDisabled = m_widget->focusWidget();
    const bool reenabled = enabled && !m_inputEnabled;
    m_inputEnabled = enabled;
    if (!reenabled || !m_focusWhenDisabled)
        return;
    // Qt moves the focus on a click before any filter sees it; a disabled window gets back the focus
    // and the default button it had, as if the click had never reached it.
    if (m_widget->focusWidget() != m_focusWhenDisabled)
        m_focusWhenDisabled->setFocus(Qt::OtherFocusReason);
    UpdateDefaultButton(m_focusWhenDisabled);
    m_focusWhenDisabled = nullptr;
}

void CQtDialogWindow::SetBusy(bool busy)
{
    // A repeated call with the same state sends no second event to the screen reader.
    if (busy == m_busy)
        return;
    m_busy = busy;
    // A new run's outcome is not the last one's: the last notification goes with the run's start.
    if (busy && m_outcomeNotice)
        m_outcomeNotice->hide();
    // The event names the states that have changed, not their new values, so busy is set here both
    // when a run starts and when it ends.
    QAccessible::State changed;
    changed.busy = true;
    QAccessibleStateChangeEvent event(m_widget.get(), changed);
    QAccessible::updateAccessibility(&event);
}

// A child with a cursor of its own, such as the text cursor of an edit, does not take over its
// parent's, so the busy cursor is set on each widget in turn. A filled list means that it is on: a
// second call to turn it on does nothing, or it would note the busy cursor as the widgets' own.
void CQtDialogWindow::ShowBusyCursor(bool busy)
{
    if (busy && m_cursors.empty()) {
        QList<QWidget*> widgets = m_widget->findChildren<QWidget*>();
        widgets.prepend(m_widget.get());
        for (QWidget* widget : widgets) {
            // The attribute tells a cursor set on the widget itself from one inherited from its
            // parent, which is noted as -1 and later restored by unsetting.
            const int own = widget->testAttribute(Qt::WA_SetCursor) ? static_cast<int>(widget->cursor().shape()) : -1;
            m_cursors.emplace_back(widget, own);
            widget->setCursor(Qt::BusyCursor);
        }
        return;
    }
    if (busy)
        return;
    // The list holds plain pointers, so a widget in it must not be deleted while the busy cursor
    // is on.
    for (const auto& [widget, own] : m_cursors) {
        if (own < 0)
            widget->unsetCursor();
        else
            widget->setCursor(static_cast<Qt::CursorShape>(own));
    }
    // The empty list marks the busy cursor as off, and lets the next call note the cursors afresh.
    m_cursors.clear();
}

std::string CQtDialogWindow::Title() const
{
    return CQtText::FromQString(m_widget->windowTitle());
}

void CQtDialogWindow::SetTitle(std::string_view title)
{
    m_widget->setWindowTitle(CQtText::ToQString(title));
    // The title is the dialog's accessible name: a screen reader learns of each new progress shown in it.
    QAccessibleEvent changed(m_widget.get(), QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

bool CQtDialogWindow::IsMinimised() const
{
    return m_widget->windowState() & Qt::WindowMinimized;
}

CPixelRect CQtDialogWindow::ClientRect() const
{
    return CPixelRect{0, 0, m_widget->width(), m_widget->height()};
}

CPixelRect CQtDialogWindow::FrameRect() const
{
    const QRect frame = m_widget->frameGeometry();
    // The right and bottom edges lie just past the last pixel: left 100 and width 400 give 500,
    // where QRect::right would give 499.
    return CPixelRect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

CPixelRect CQtDialogWindow::WorkArea() const
{
    QScreen* screen = m_widget->screen();
    // The available geometry leaves out panels and task bars; a widget without a screen gets a
    // plain 640 x 480 area instead of an empty one.
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 640, 480);
    return CPixelRect{area.left(), area.top(), area.left() + area.width(), area.top() + area.height()};
}

// Before the first show the frame's size is unknown and the bare widget's size is stored, which
// OnFrameMoved later corrects for. The fields are set ahead of the move because moveEvent calls
// OnFrameMoved, which would otherwise compare with the placement before this one.
void CQtDialogWindow::MoveFrameTo(int left, int top)
{
    m_placement = QPoint(left, top);
    m_placedFrame = m_widget->frameGeometry().size();
    m_placed = true;
    m_widget->move(m_placement);
}

bool CQtDialogWindow::HasControl(int id) const
{
    return Find(id) != nullptr;
}

QString CQtDialogWindow::CurrentText(const CControl& control) const
{
    switch (control.kind) {
    case Kind::LineEdit: return static_cast<QLineEdit*>(control.widget)->text();
    case Kind::TextEdit: return static_cast<QPlainTextEdit*>(control.widget)->toPlainText();
    // The user cannot change the text of the other kinds, so what was last written is still
    // current, and ControlText gives back its bytes.
    default: return control.shownText;
    }
}

std::string CQtDialogWindow::ControlText(int id) const
{
    // An unknown identifier gives an empty string, just like an empty control; HasControl tells
    // the two apart.
    const CControl* control = Find(id);
    if (!control)
        return std::string();
    const QString current = CurrentText(*control);
    // A text that still reads as it was written is returned as its original bytes, so that a
    // conversion to QString and back cannot alter what nobody edited. Only a changed text is
    // converted.
    if (current == control->shownText)
        return control->rawText;
    return CQtText::FromQString(current, control->kind == Kind::TextEdit);
}

void CQtDialogWindow::SetControlText(int id, std::string_view text)
{
    if (CControl* control = Find(id))
        WriteText(*control, text);
}

void CQtDialogWindow::WriteText(CControl& control, std::string_view text)
{
    // Both texts are stored before the widget is set, because setting an edit can call the
    // receiver at once, and a ControlText from there must already find the new pair.
    control.rawText = std::string(text);
    switch (control.kind) {
    case Kind::LineEdit: {
        auto* edit = static_cast<QLineEdit*>(control.widget);
        control.shownText = CQtText::ToQString(text);
        edit->setText(control.shownText);
        // setText leaves the caret at the end; moving it to the start shows the beginning of a
        // text too long for the field.
        edit->setCursorPosition(0);
        break;
    }
    case Kind::TextEdit: {
        auto* edit = static_cast<QPlainTextEdit*>(control.widget);
        // The flag marks multi-line text; ControlText passes the same for this kind when it
        // converts back.
        control.shownText = CQtText::ToQString(text, true);
        edit->setPlainText(control.shownText);
        if (control.style & ES_READONLY)
            ShowLastLine(*edit);
        break;
    }
    case Kind::Label:
        control.shownText = CQtText::ToQString(text);
        // With SS_NOPREFIX an ampersand is plain text and is shown as it is. The stored text keeps
        // its prefixes either way, since ControlText does not read the label.
        static_cast<QLabel*>(control.widget)
            ->setText((control.style & SS_NOPREFIX) ? control.shownText
                                                    : CQtText::ToQString(CQtText::WithoutPrefixes(text)));
        // During creation the label pairs are not known yet; the constructor names the fields once
        // at the end.
        if (!m_creating)
            NameFields();
        break;
    case Kind::PushButton:
        control.shownText = CQtText::ToQString(text);
        // Qt marks a button's access key with an ampersand as Win32 does, so the text is passed on
        // with its prefixes.
        static_cast<QPushButton*>(control.widget)->setText(control.shownText);
        break;
    case Kind::GroupBox:
        control.shownText = CQtText::ToQString(text);
        static_cast<CQtGroupBox*>(control.widget)->SetTitle(control.shownText);
        // Has to come before NameFields, which copies this name to the field that the group box
        // labels.
        control.widget->setAccessibleName(CQtText::ToQString(CQtText::WithoutPrefixes(text)));
        if (!m_creating)
            NameFields();
        break;
    case Kind::Icon: break;
    }
}

void CQtDialogWindow::ShowLastLine(QPlainTextEdit& edit)
{
    // The caret goes to the end, at the start of the last line, and the view follows it there.
    edit.moveCursor(QTextCursor::End);
    edit.ensureCursorVisible();
}

void CQtDialogWindow::ShowControl(int id, bool visible)
{
    if (QWidget* widget = Control(id))
        widget->setVisible(visible);
}

void CQtDialogWindow::EnableControl(int id, bool enabled)
{
    if (QWidget* widget = Control(id))
        widget->setEnabled(enabled);
}

void CQtDialogWindow::FocusFirstTabStop()
{
    for (const CControl& control : m_controls) {
        QWidget* widget = control.widget;
        // StrongFocus is what CreateControl gives a control with WS_TABSTOP. isHidden looks at the
        // control's own state, so this also works before the window is shown, when isVisible would
        // be false for all of them.
        if (widget->focusPolicy() != Qt::StrongFocus || widget->isHidden() || !widget->isEnabled())
            continue;
        widget->setFocus(Qt::TabFocusReason);
        UpdateDefaultButton(widget);
        return;
    }
}

void CQtDialogWindow::SetIcon(const CIconResource* icon)
{
    m_widget->setWindowIcon(CQtIcons::Icon(icon));
}

void CQtDialogWindow::StartSystemMove()
{
    // There is no window handle, and nothing to move, until the native window has been created.
    QWindow* window = m_widget->windowHandle();
    if (window)
        window->startSystemMove();
}

// Null except while Paint is calling the receiver, so it must not be kept beyond ReceivePaint.
CPlatformCanvas* CQtDialogWindow::PaintCanvas()
{
    return m_canvas.get();
}

void CQtDialogWindow::AcceptFiles(bool accept)
{
    // Every drop goes to the top-level widget, which asks the receiver; no control takes one by itself.
    for (QWidget* child : m_widget->findChildren<QWidget*>())
        child->setAcceptDrops(false);
    m_widget->setAcceptDrops(accept);
    // Repeated calls with the same value neither install a second filter nor remove one that is
    // not there.
    if (accept && !m_dropTarget) {
        m_dropTarget = std::make_unique<CQtDropTarget>(*this);
        m_widget->installEventFilter(m_dropTarget.get());
    }
    if (!accept && m_dropTarget) {
        m_widget->removeEventFilter(m_dropTarget.get());
        m_dropTarget.reset();
    }
}

int CQtDialogWindow::ControlAt(const QPoint& position) const
{
    // Of the controls there, the one made last is on top, as a control inside a group box is.
    int id = 0;
    for (const CControl& control : m_controls) {
        // Each control is a direct child of the top-level widget, so its geometry and the position
        // are in the same coordinates, those of the client area.
        if (control.widget->isVisible() && control.widget->geometry().contains(position))
            id = control.id;
    }
    return id;
}

// A late frame is dealt with on the next turn of the event loop, so that the window does not move
// in the middle of a paint.
void CQtDialogWindow::Paint(QPainter& painter)
{
    // The first paint comes once the window manager has framed the window, which no event reports.
    if (m_placed && m_widget->frameGeometry().size() != m_placedFrame)
        QTimer::singleShot(0, m_widget.get(), [this] { OnFrameMoved(); });
    m_canvas = std::make_unique<CQtCanvas>(painter, *m_widget, m_platform.GetSystemMetrics(SM_CXICON));
    m_receiver.ReceivePaint();
    // The painter lives only as long as the paint event, so the canvas made on it is dropped here.
    m_canvas.reset();
}

void CQtDialogWindow::RequestClose()
{
    m_receiver.ReceiveCloseRequest();
}

void CQtDialogWindow::ShowSystemMenu(const QPoint& globalPosition)
{
    const std::vector<CMenuItem>* items = m_receiver.SystemMenuItems();
    if (!items)
        return;
    const UINT command = CQtSystemMenu::Choose(*items, globalPosition, m_widget.get());
    // 0 stands for a menu closed without a choice.
    if (command != 0)
        m_receiver.ReceiveSystemCommand(command);
}

// A focused push button takes over the default mark, and with the focus elsewhere it returns to
// the template's default: with OK as default, focusing Cancel marks Cancel, and focusing an edit
// marks OK again. HandleKey follows the same rule for Enter, so a change to one needs the same
// change in the other.
void CQtDialogWindow::UpdateDefaultButton(QWidget* focus)
{
    const CControl* focusedButton = nullptr;
    for (const CControl& control : m_controls) {
        if (control.kind == Kind::PushButton && control.widget == focus)
            focusedButton = &control;
    }
    const int defaultId = focusedButton ? focusedButton->id : m_defaultButtonId;
    for (const CControl& control : m_controls) {
        if (control.kind == Kind::PushButton)
            static_cast<QPushButton*>(control.widget)->setDefault(control.id == defaultId);
    }
}

// The order of the checks matters: Escape and Alt+F4 come before the busy check, so a busy window
// can still be asked to close. True means that the key is used up, even where nothing came of it.
bool CQtDialogWindow::HandleKey(int key, int modifiers, QWidget* target)
{
    // Keys on the keypad carry a modifier of their own, with which a keypad arrow would fail the
    // comparisons with NoModifier below.
    const int withoutKeypad = modifiers & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && withoutKeypad == Qt::NoModifier) {
        m_receiver.ReceiveCommand(IDCANCEL, false);
        return true;
    }
    if (key == Qt::Key_F4 && withoutKeypad == Qt::AltModifier) {
        RequestClose();
        return true;
    }
    // A busy window takes no other key.
    if (m_busy)
        return true;
    // Enter with Shift or Ctrl counts as Enter; with Alt it is left to others.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(withoutKeypad & Qt::AltModifier)) {
        int id = m_defaultButtonId;
        for (const CControl& control : m_controls) {
            if (control.kind == Kind::PushButton && control.widget == target)
                id = control.id;
        }
        const CControl* button = Find(id);
        // A disabled or hidden button swallows Enter, so the key neither presses it nor goes on to
        // another control.
        if (button && (!button->widget->isEnabled() || button->widget->isHidden()))
            return true;
        // When no control has the default identifier, the receiver still gets the command, marked
        // as not coming from a control.
        SendCommand(id, button != nullptr);
        return true;
    }
    if (key == Qt::Key_F1) {
        m_receiver.ReceiveHelpRequest();
        return true;
    }
    const bool systemMenuKey = (key == Qt::Key_Space && withoutKeypad == Qt::AltModifier) ||
                               (key == Qt::Key_Menu && withoutKeypad == Qt::NoModifier) ||
                               (key == Qt::Key_F10 && withoutKeypad == Qt::ShiftModifier);
    if (systemMenuKey) {
        ShowSystemMenu(m_widget->mapToGlobal(QPoint(0, 0)));
        return true;
    }
    const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    // For an edit MoveFocusInGroup returns false, which leaves the arrow to the caret.
    if (arrow && withoutKeypad == Qt::NoModifier)
        return MoveFocusInGroup(target, key == Qt::Key_Down || key == Qt::Key_Right);
    return false;
}

bool CQtDialogWindow::MoveFocusInGroup(QWidget* focus, bool forward)
{
    // Edit controls keep the arrow keys for their caret; from a button they move the focus.
    const auto current = std::find_if(m_controls.begin(), m_controls.end(),
                                      [focus](const CControl& control) { return control.widget == focus; });
    if (current == m_controls.end() || current->kind != Kind::PushButton)
        return false;

    // The group runs from a control with WS_GROUP (or the first control) up to the next one with it.
    auto groupStart = current;
    // A button that has WS_GROUP itself starts its own group, so the search does not go past it.
    while (groupStart != m_controls.begin() && !(groupStart->style & WS_GROUP))
        --groupStart;
    auto groupEnd = current + 1;
    while (groupEnd != m_controls.end() && !(groupEnd->style & WS_GROUP))
        ++groupEnd;

    // Leaves out labels and icons in the group as well as disabled or hidden buttons.
    const auto takesFocus = [](const CControl& control) {
        return control.widget->focusPolicy() != Qt::NoFocus && control.widget->isVisibleTo(control.widget->window()) &&
               control.widget->isEnabled();
    };
    const auto size = groupEnd - groupStart;
    const auto index = current - groupStart;
    // Stopping short of the group's size keeps the search from coming round to the button it
    // started from.
    for (std::ptrdiff_t step = 1; step < size; ++step) {
        // Wraps round at both ends. In a group of three, going back from index 0 gives -1 % 3 =
        // -1, and (-1 + 3) % 3 = 2, the last one; going forward from 2 gives 0. Without the added
        // size the index would be negative.
        const std::ptrdiff_t next = ((forward ? index + step : index - step) % size + size) % size;
        const CControl& candidate = *(groupStart + next);
        if (!takesFocus(candidate))
            continue;
        candidate.widget->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    // The arrow counts as handled even when no other control can take the focus, so a button alone
    // in its group keeps it.
    return true;
}

void CQtDialogWindow::RunModalLoop()
{
    // The dialog may have been ended before its loop began; a loop started now would wait for an
    // end that has already come.
    if (m_loopEnded)
        return;
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    // The loop lives on this stack frame, so the pointer is cleared before it goes, and a later
    // EndModalLoop finds none.
    m_loop = nullptr;
}

void CQtDialogWindow::EndModalLoop()
{
    // The flag is never reset, so a window runs its modal loop at most once. The exit below only
    // asks the loop to stop: RunModalLoop returns after the event being handled is finished.
    m_loopEnded = true;
    if (m_loop)
        m_loop->exit(0);
}
