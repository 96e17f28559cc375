/*
 * Drives a dialog through its Qt widgets and reports what they show, for tests that run in the
 * dialog's own process. Methods that need the window look it up anew through WindowOf, so a dialog
 * without one makes them throw instead of using a stale pointer. Type and Press send keys to the
 * widget that holds the window's focus, so a test chooses the target first, with Focus or Click.
 * Texts, rectangles and pictures are turned into the framework's own types on the way out, which
 * keeps Qt types out of the tests.
 */
#include "framework/testing/DialogProbe.h"

#include "framework/api/Dialog.h"
#include "framework/qt/QtDialogWindow.h"
#include "framework/qt/QtIcons.h"
#include "framework/qt/QtSystemMenu.h"
#include "framework/qt/QtText.h"
#include "framework/testing/qt/QtTestModifiers.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

// Stores the picture row by row from the top, so pixel (x, y) lies at y * width + x: in a picture
// 32 wide, (3, 2) is at 67. An empty picture gives no pixels.
CPixels ToPixels(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    CPixels pixels;
    pixels.width = image.width();
    pixels.height = image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            pixels.argb.push_back(image.pixel(x, y));
    }
    return pixels;
}

CRect ToRect(const QRect& rect)
{
    // The right and bottom edges lie just past the last pixel. QRect's own right() is one less, so
    // left 10 and width 100 give 110 here, not 109.
    return CRect{rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// The Qt window of the dialog.
CQtDialogWindow& WindowOf(CDialog& dialog)
{
    // The cast also gives null for a null platform window, so a dialog that is not open and one of
    // another backend end in the same exception.
    auto* window = dynamic_cast<CQtDialogWindow*>(dialog.PlatformWindow());
    if (!window)
        throw std::logic_error("the dialog has no window to probe");
    return *window;
}

}  // namespace

CDialogProbe::CDialogProbe(CDialog& dialog) : m_dialog(dialog) {}

void CDialogProbe::Focus(int controlId)
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    if (!control)
        throw std::invalid_argument("no control " + std::to_string(controlId));
    // The reason matters: a QLineEdit selects its whole text when focus comes by Tab, as it does
    // for a user, so what is typed next replaces the text.
    control->setFocus(Qt::TabFocusReason);
}

static QWidget* FocusTarget(CQtDialogWindow& window)
{
    // The window's own focus widget is known even while the window is not active, unlike the
    // application's. Without one the window itself takes the keys.
    QWidget* focus = window.Widget()->focusWidget();
    return focus ? focus : window.Widget();
}

// Sends one key click for each character. The target is found once, before the loop, so the
// characters all go to the same widget even if one of them moves the focus.
void CDialogProbe::Type(std::string_view text)
{
    QWidget* target = FocusTarget(WindowOf(m_dialog));
    const QString characters = CQtText::ToQString(text);
    for (qsizetype index = 0; index < characters.size(); ++index) {
        // A character beyond the 16-bit range takes two units in a QString and must go out as one
        // key. U+1F600 is sent as a text of size 2, and the index then skips its second half.
        const bool pair = characters[index].isHighSurrogate() && index + 1 < characters.size();
        const QString character = characters.mid(index, pair ? 2 : 1);
        if (pair)
            ++index;
        const char32_t code = character.toUcs4().value(0);
        const bool plain = code >= 0x20 && code < 0x7F;
        // Qt's key codes for printable ASCII equal the upper-case character, so 'a' goes out as
        // Key_A with the text "a". For other characters the text alone tells what was typed.
        const Qt::Key key = plain ? static_cast<Qt::Key>(QChar(code).toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, target, key, character, Qt::NoModifier);
    }
}

void CDialogProbe::Press(CTestKey key, unsigned modifiers)
{
    QWidget* target = FocusTarget(WindowOf(m_dialog));
    const Qt::KeyboardModifiers qtModifiers = QtTestModifiers(modifiers);
    switch (key) {
    case CTestKey::Enter: QTest::keyClick(target, Qt::Key_Return, qtModifiers); break;
    case CTestKey::Escape: QTest::keyClick(target, Qt::Key_Escape, qtModifiers); break;
    case CTestKey::F1: QTest::keyClick(target, Qt::Key_F1, qtModifiers); break;
    case CTestKey::F4: QTest::keyClick(target, Qt::Key_F4, qtModifiers); break;
    case CTestKey::Tab: QTest::keyClick(target, Qt::Key_Tab, qtModifiers); break;
    case CTestKey::Backspace: QTest::keyClick(target, Qt::Key_Backspace, qtModifiers); break;
    // Select all is Ctrl+A, so Control is added to whatever modifiers the caller gave.
    case CTestKey::SelectAll: QTest::keyClick(target, Qt::Key_A, qtModifiers | Qt::ControlModifier); break;
    case CTestKey::Up: QTest::keyClick(target, Qt::Key_Up, qtModifiers); break;
    case CTestKey::Down: QTest::keyClick(target, Qt::Key_Down, qtModifiers); break;
    case CTestKey::Left: QTest::keyClick(target, Qt::Key_Left, qtModifiers); break;
    case CTestKey::Right: QTest::keyClick(target, Qt::Key_Right, qtModifiers); break;
    }
}

// Returns before the key is pressed; the focus widget is looked up when the call runs. The lambda
// owns a copy of the probe, so this one may be gone by then, but the dialog must still exist. Qt
// drops the call if the window's widget is destroyed first.
void CDialogProbe::PressLater(CTestKey key, unsigned modifiers)
{
    // A posted call keeps its place among the events posted to the thread, whichever loop handles them.
    QMetaObject::invokeMethod(
        WindowOf(m_dialog).Widget(), [probe = *this, key, modifiers]() mutable { probe.Press(key, modifiers); },
        Qt::QueuedConnection);
}

void CDialogProbe::Click(int controlId)
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    if (!control)
        throw std::invalid_argument("no control " + std::to_string(controlId));
    // Without a position the click lands in the middle of the control.
    QTest::mouseClick(control, Qt::LeftButton);
}

void CDialogProbe::CloseWindow()
{
    // Sends the window a close event, as its close box would, which the window may refuse.
    WindowOf(m_dialog).Widget()->close();
}

std::string CDialogProbe::ShownText(int controlId) const
{
    // Edit controls are read from the widget itself, so the result is what the user sees.
    // Everything else, an unknown id included, falls through to the window's ControlText.
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return CQtText::FromQString(edit->text());
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        return CQtText::FromQString(edit->toPlainText());
    return WindowOf(m_dialog).ControlText(controlId);
}

// Notes the full text after each change from now on; the text at the time of the call is not
// noted. The list is shared with the connection, so the caller sees it grow. The connection ends
// with the edit control, but its lambda keeps a pointer to this probe, which must live as long as
// changes can come.
std::shared_ptr<const std::vector<std::string>> CDialogProbe::WatchText(int controlId)
{
    auto texts = std::make_shared<std::vector<std::string>>();
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    const auto note = [this, controlId, texts] { texts->push_back(ShownText(controlId)); };
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QObject::connect(edit, &QLineEdit::textChanged, edit, note);
    else if (auto* edit = qobject_cast<QPlainTextEdit*>(control))
        QObject::connect(edit, &QPlainTextEdit::textChanged, edit, note);
    else
        throw std::invalid_argument("control " + std::to_string(controlId) + " is not an edit control");
    return texts;
}

// Returns the fully visible lines, taking each text block as one line. In a view 50 high with
// lines of 16, the lines at 0, 16 and 32 are returned; the one at 48 ends at 63 and stops the
// loop.
std::vector<std::string> CDialogProbe::ShownLines(int controlId) const
{
    auto* edit = qobject_cast<QPlainTextEdit*>(WindowOf(m_dialog).Control(controlId));
    if (!edit)
        throw std::invalid_argument("control " + std::to_string(controlId) + " is not a multi-line edit control");
    std::vector<std::string> lines;
    const int viewHeight = edit->viewport()->height();
    // From the line at the view's top on, each line whose whole height is in the view.
    for (QTextBlock block = edit->cursorForPosition(QPoint(0, 0)).block(); block.isValid(); block = block.next()) {
        const QRect line = edit->cursorRect(QTextCursor(block));
        // QRect's bottom is the last row inside the line, so a bottom of 49 still fits a view 50
        // high, while 50 does not.
        if (line.bottom() >= viewHeight)
            break;
        // The first block may be scrolled partly above the view; it is skipped, and the loop goes
        // on with the next.
        if (line.top() >= 0)
            lines.push_back(CQtText::FromQString(block.text()));
    }
    return lines;
}

// Gives the id of the first button marked as default, or 0 when there is none.
int CDialogProbe::DefaultButton() const
{
    for (QPushButton* button : WindowOf(m_dialog).Widget()->findChildren<QPushButton*>()) {
        if (button->isDefault())
            return WindowOf(m_dialog).ControlId(button);
    }
    return 0;
}

bool CDialogProbe::IsVisible(int controlId) const
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    // False for an unknown id too, and for a control whose parent is hidden.
    return control && control->isVisible();
}

bool CDialogProbe::IsEnabled(int controlId) const
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    return control && control->isEnabled();
}

int CDialogProbe::FocusedControl() const
{
    return WindowOf(m_dialog).ControlId(WindowOf(m_dialog).Widget()->focusWidget());
}

// Gives the caret and the anchor, the end of the selection that stays put; the two are equal when
// nothing is selected.
CCaret CDialogProbe::Caret(int controlId) const
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        const int position = edit->cursorPosition();
        if (!edit->hasSelectedText())
            return CCaret{position, position};
        const int start = edit->selectionStart();
        const int end = start + static_cast<int>(edit->selectedText().size());
        // QLineEdit does not tell its anchor, so it is the end where the caret is not. With 2 to 5
        // selected, a caret at 5 gives {5, 2} and a caret at 2 gives {2, 5}.
        return CCaret{position, position == start ? end : start};
    }
    if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) {
        const QTextCursor cursor = edit->textCursor();
        return CCaret{cursor.position(), cursor.anchor()};
    }
    throw std::invalid_argument("control " + std::to_string(controlId) + " is not an edit control");
}

void CDialogProbe::SetCaret(int controlId, CCaret caret)
{
    QWidget* control = WindowOf(m_dialog).Control(controlId);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // A negative length selects backwards and leaves the caret at the front: anchor 5 and
        // position 2 give a length of -3 and the caret at 2.
        edit->setSelection(caret.anchor, caret.position - caret.anchor);
        if (caret.anchor == caret.position)
            edit->setCursorPosition(caret.position);
        return;
    }
    throw std::invalid_argument("control " + std::to_string(controlId) + " is not a single-line edit control");
}

// Builds the popup as Qt would show it and reads its texts, with an empty string for each
// separator. A dialog without a system menu gives an empty list.
std::vector<std::string> CDialogProbe::SystemMenuItems() const
{
    std::vector<std::string> items;
    const CMenu* menu = m_dialog.GetSystemMenu(FALSE);
    if (!menu)
        return items;
    const std::unique_ptr<QMenu> popup = CQtSystemMenu::Build(menu->Items(), nullptr);
    for (const QAction* action : popup->actions())
        items.push_back(action->isSeparator() ? std::string() : CQtText::FromQString(action->text()));
    return items;
}

namespace {

std::string RoleWord(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Dialog: return "dialog";
    case QAccessible::Grouping: return "grouping";
    case QAccessible::EditableText: return "edit";
    case QAccessible::StaticText: return "label";
    case QAccessible::PushButton: return "push button";
    default: return "other";
    }
}

}  // namespace

// Tells what assistive technology would learn about a control, or about the dialog itself for id
// 0.
CAccessibleFacts CDialogProbe::Accessible(int controlId) const
{
    CQtDialogWindow& window = WindowOf(m_dialog);
    QWidget* widget = controlId == 0 ? window.Widget() : window.Control(controlId);
    if (!widget)
        throw std::runtime_error("the dialog has no control " + std::to_string(controlId));
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    if (!face)
        throw std::runtime_error("control " + std::to_string(controlId) + " has no accessible interface");
    CAccessibleFacts facts;
    facts.role = RoleWord(face->role());
    facts.name = CQtText::FromQString(face->text(QAccessible::Name));
    facts.description = CQtText::FromQString(face->text(QAccessible::Description));
    // The relations lead from the control to its label. Only the first label is used, and a
    // control without one returns before the label facts are set.
    const auto labels = face->relations(QAccessible::Label);
    if (labels.isEmpty())
        return facts;
    QAccessibleInterface* label = labels.front().first;
    facts.labelledBy = CQtText::FromQString(label->text(QAccessible::Name));
    // The label must also name this control among those it labels; a link in one direction alone
    // leaves labelPointsBack unset.
    for (const auto& [labelled, relation] : label->relations(QAccessible::Labelled)) {
        if (labelled->object() == widget)
            facts.labelPointsBack = true;
    }
    return facts;
}

std::string CDialogProbe::Title() const
{
    return CQtText::FromQString(WindowOf(m_dialog).Widget()->windowTitle());
}

CRect CDialogProbe::Frame() const
{
    return ToRect(WindowOf(m_dialog).Widget()->frameGeometry());
}

CRect CDialogProbe::WorkArea() const
{
    return WindowOf(m_dialog).WorkArea();
}

// Paints the window's own surface in the minimised state at the given client size, then puts state
// and size back and shows the window again. The size comes back as a fixed one.
CPixels CDialogProbe::PaintMinimised(int clientWidth, int clientHeight)
{
    QWidget* widget = WindowOf(m_dialog).Widget();
    const QSize size = widget->size();
    const Qt::WindowStates states = widget->windowState();
    widget->hide();
    // The size limits are lifted first, or resize would be held to them: a window fixed at 400 by
    // 300 could not become 36 by 36.
    widget->setMinimumSize(0, 0);
    widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    widget->setWindowState(states | Qt::WindowMinimized);
    widget->resize(clientWidth, clientHeight);

    QImage image(clientWidth, clientHeight, QImage::Format_ARGB32);
    // Magenta marks the pixels that the painting leaves untouched.
    image.fill(Qt::magenta);
    // Without the DrawChildren flag the controls stay out of the picture.
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);

    widget->setWindowState(states);
    widget->setFixedSize(size);
    widget->show();
    return ToPixels(image);
}

CPixels CDialogProbe::IconPixels(HICON icon)
{
    return ToPixels(CQtIcons::Image(icon, 32).toImage());
}
