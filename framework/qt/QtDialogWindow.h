#pragma once

#include "framework/vocabulary/Win32Numbers.h"
#include "framework/platform/PlatformWindow.h"
#include "framework/resources/ControlLabels.h"

#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>
#include <string>
#include <vector>

struct CDialogTemplate;
struct CDialogItemTemplate;
class CQtCanvas;
class CQtDialogUnits;
class CQtDialogWidget;
class CQtDropTarget;
class CQtOutcomeNotice;
class CWindowReceiver;
class QEventLoop;
class QPainter;
class CQtPlatform;
class QPlainTextEdit;
class QPoint;
class QWidget;

// A dialog window on Qt: a top-level widget with one Qt widget per template control, and the dialog
// manager's keyboard rules (Enter, Escape, F1, the arrow keys, Alt+Space, the Menu key, Shift+F10,
// Alt+F4) on top.
class CQtDialogWindow : public CPlatformWindow {
public:
    // Makes the window of the template, hidden, known to the platform until it is destroyed.
    CQtDialogWindow(CQtPlatform& platform, const CDialogTemplate& dialogTemplate, CWindowReceiver& receiver,
                    CPlatformWindow* owner);
    ~CQtDialogWindow() override;

    void Show() override;
    void Hide() override;
    void Activate() override;
    void SetInputEnabled(bool enabled) override;
    void SetBusy(bool busy) override;
    void AnnounceOutcome(int id, std::string_view text) override;
    void ShowBusyCursor(bool busy) override;
    std::string Title() const override;
    void SetTitle(std::string_view title) override;
    bool IsMinimised() const override;
    CPixelRect ClientRect() const override;
    CPixelRect FrameRect() const override;
    CPixelRect WorkArea() const override;
    void MoveFrameTo(int left, int top) override;
    bool HasControl(int id) const override;
    std::string ControlText(int id) const override;
    void SetControlText(int id, std::string_view text) override;
    void ShowControl(int id, bool visible) override;
    void EnableControl(int id, bool enabled) override;
    void FocusFirstTabStop() override;
    void SetIcon(const CIconResource* icon) override;
    void StartSystemMove() override;
    CPlatformCanvas* PaintCanvas() override;
    void RunModalLoop() override;
    void EndModalLoop() override;
    void AcceptFiles(bool accept) override;

    // The dialog window that holds a widget, or null when the widget is not in one.
    static CQtDialogWindow* Holding(const QWidget* widget);

    // The program's window that gets this window's messages.
    CWindowReceiver& Receiver() const { return m_receiver; }

    // The top-level widget.
    QWidget* Widget() const;

    // The first control with the identifier, or null.
    QWidget* Control(int id) const;

    // The identifier of a control, 0 when the widget is none of the controls.
    int ControlId(const QWidget* widget) const;

    // The identifier of the control at a point of the window, the topmost where controls overlap; 0 for none.
    int ControlAt(const QPoint& position) const;

    // True while the window takes input.
    bool IsInputEnabled() const { return m_inputEnabled; }

    // True while the window takes no input but the requests to close it.
    bool IsBusy() const { return m_busy; }

    // The window manager moved the window or gave it its frame: a window that the framework placed
    // keeps its frame's centre where it was meant to be once the frame's size is known.
    void OnFrameMoved();

    // Another window became active instead of this disabled one: brings the box that disables it back.
    void OnActivatedWhileDisabled();

    // Handles the dialog manager's keys; true when the key was one of them.
    bool HandleKey(int key, int modifiers, QWidget* target);

    // Shows the system menu at a point of the screen and carries out the chosen command.
    void ShowSystemMenu(const QPoint& globalPosition);

    // Marks the push button that Enter would press, after the focus has moved to the widget.
    void UpdateDefaultButton(QWidget* focus);

    // Paints the window through its receiver.
    void Paint(QPainter& painter);

    // The close box or the window manager asks the window to close; the receiver is told.
    void RequestClose();

private:
    enum class Kind { PushButton, GroupBox, LineEdit, TextEdit, Label, Icon };

    struct CControl {
        int id;
        DWORD style;
        Kind kind;
        QWidget* widget;
        std::string rawText;  // the bytes last written into the control
        QString shownText;    // how they were shown
    };

    void CreateControl(const CDialogItemTemplate& item, const CQtDialogUnits& units);
    // Names each edit control after its label for a screen reader, with the relations between the two.
    void NameFields();
    void WriteText(CControl& control, std::string_view text);
    // Scrolls a read-only multi-line edit, whose text is the program's output, to its last line.
    static void ShowLastLine(QPlainTextEdit& edit);
    const CControl* Find(int id) const;
    CControl* Find(int id);
    QString CurrentText(const CControl& control) const;
    // Tells the receiver of a command for the control, or of its changed text; nothing while the window
    // is made.
    void SendCommand(int id, bool fromControl);
    void SendTextChange(int id);
    bool MoveFocusInGroup(QWidget* focus, bool forward);

    CQtPlatform& m_platform;
    CWindowReceiver& m_receiver;
    std::unique_ptr<CQtDialogWidget> m_widget;
    std::vector<CControl> m_controls;
    std::vector<CControlLabel> m_labels;  // the label of each edit control, as indices into m_controls
    int m_defaultButtonId;
    bool m_creating = true;  // no notifications while the controls are made
    bool m_inputEnabled = true;
    QPointer<QWidget> m_focusWhenDisabled;  // the control that had the focus when the window was disabled
    bool m_busy = false;
    bool m_loopEnded = false;
    bool m_placed = false;                            // MoveFrameTo placed the window
    QPoint m_placement;                               // where it put the frame's top-left corner
    QSize m_placedFrame;                              // the frame's size when it did
    std::vector<std::pair<QWidget*, int>> m_cursors;  // widgets under the busy cursor, with their own shape or -1
    QEventLoop* m_loop = nullptr;
    std::unique_ptr<CQtCanvas> m_canvas;
    std::unique_ptr<CQtDropTarget> m_dropTarget;  // set while the window takes dropped files
    CQtOutcomeNotice* m_outcomeNotice = nullptr;   // made at the first outcome, owned by the widget
};
