#pragma once

#include "framework/api/Dialog.h"
#include "framework/platform/ScopedServices.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The native window of a framework dialog on the Win32 backend.
void* Native(CDialog& dialog);

// Takes the steps for the dialogs that open, one each, as each starts its modal loop (a step must close
// its dialog), and a step for each job that a dialog starts.
class CSteps : public CModalLoopObserver {
public:
    CSteps();
    ~CSteps() override;
    CSteps(const CSteps&) = delete;
    CSteps& operator=(const CSteps&) = delete;

    std::deque<std::function<void(CDialog&)>> steps;
    std::deque<std::function<void(CDialog&)>> jobSteps;
    std::vector<UINT> opened;

    void OnModalLoopStarting(CDialog& dialog) override;
    void OnJobStarted(CDialog& dialog) override;

private:
    CModalLoopObserver* m_previous;
};

// A test of the program's dialogs on the Win32 backend, in the system's own windows under Wine's null
// driver: the real application object and dialogs, with the picker, the message box and help replaced
// by fakes; the current folder, which a pick moves, is given back at the end.
class CWin32DialogFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the program's main dialog with the step, which ends by closing it through the system menu's
    // Close, as the close box does.
    void RunMainDialog(const std::function<void(CDialog&)>& step);

    // Puts the system's own message box in place of the fake, for a test that meets the real one.
    void UseThePlatformsMessageBox();

    // Puts the system's own help engine in place of the fake.
    void UseThePlatformsHelpEngine();

    // Text of the system as UTF-8.
    static std::string Utf8(const std::wstring& text);

    // A path as UTF-8, with the separators it has.
    static std::string Utf8Path(const std::filesystem::path& path);

    CFakeFilePicker m_picker;
    CFakeMessageBox m_messageBox;
    CFakeHelpEngine m_helpEngine;
    CSteps m_steps;
    zandrel::testing::CTemporaryFolder m_folder;
    std::filesystem::path m_startFolder;  // the current folder when the test started, given back at its end

private:
    std::optional<CScopedServices> m_services;
};

// Runs the tests of a Win32 dialog test program once the desktop takes windows; gives the exit status.
int RunWin32DialogTests(int argc, char** argv);
