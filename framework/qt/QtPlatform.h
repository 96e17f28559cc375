#pragma once

#include "framework/platform/Platform.h"

#include <memory>
#include <vector>

class CQtDialogWindow;
class CQtFilePicker;
class CQtHelpEngine;
class CQtInputFilter;
class CQtMessageBoxPresenter;
class QApplication;

// The platform on Qt Widgets: one QApplication that knows of no command line, settings kept nowhere.
class CQtPlatform : public CPlatform {
public:
    explicit CQtPlatform(const std::string& programName);
    ~CQtPlatform() override;

    std::string HelpFileExtension() const override;
    std::unique_ptr<CPlatformWindow> CreateDialogWindow(const CDialogTemplate& dialogTemplate,
                                                        CWindowReceiver& receiver, CPlatformWindow* owner) override;
    void RunOffThread(const std::function<void()>& job, const std::function<void()>& tick, int tickMilliseconds,
                      const std::function<void()>& ended) override;
    void CallOnWindowThread(const std::function<void()>& call) override;
    int GetSystemMetrics(int index) const override;
    bool IsKeyDown(int virtualKey) const override;
    CWindowReceiver* WindowInUse() const override;
    void EnterFolderOf(const std::string& path) override;

    // Keeps track of the dialog windows that exist, oldest first.
    void AddWindow(CQtDialogWindow& window);
    void RemoveWindow(CQtDialogWindow& window);

    // The dialog window whose widget is or holds the window handle, or null.
    CQtDialogWindow* FindWindow(const class QWindow* handle) const;

private:
    std::string m_programName;
    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<CQtInputFilter> m_inputFilter;
    std::unique_ptr<CQtFilePicker> m_filePicker;
    std::unique_ptr<CQtMessageBoxPresenter> m_messageBox;
    std::unique_ptr<CQtHelpEngine> m_helpEngine;
    std::vector<CQtDialogWindow*> m_windows;
};
