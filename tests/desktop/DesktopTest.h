#pragma once

#include "framework/platform/ScopedServices.h"
#include "framework/testing/DialogProbe.h"
#include "framework/testing/DialogScript.h"
#include "tests/desktop/DesktopFakes.h"
#include "tests/support/TemporaryFolder.h"
#include "ui/SplitMergeDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

// A test of the desktop program: the real application object and dialogs, on Qt's offscreen platform
// or in the system's own windows, with the picker, the message box and the help engine replaced by
// fakes, and a temporary folder.
class CDesktopTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Puts the platform's own message box in place of the fake, for a test that drives the real one.
    void UseThePlatformsMessageBox();

    // Runs the application as the program does, with the script acting in its dialogs; returns what
    // InitInstance returned.
    BOOL RunApplication();

    // The main dialog that a probe drives.
    static CSplitMergeDlg& MainDialog(CDialogProbe& probe);

    // The title the program takes from the test program's name: on Linux with its first letter in upper
    // case, on Windows as it stands.
    static std::string TestProgramTitle();

    // The help file that F1 must open: the test program's name with ".html", beside it.
    static std::string ExpectedHelpFile();

    // Writes a file of the bytes into the temporary folder and returns its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const;

    // The bytes of a file; fails the test when it cannot be read.
    static std::string ReadFile(const std::string& path);

    CFakeFilePicker m_picker;
    CFakeMessageBox m_messageBox;
    CFakeHelpEngine m_helpEngine;
    CDialogScript m_script;
    std::filesystem::path m_folder;
    std::filesystem::path m_startFolder;  // the current folder when the test started, given back at its end

private:
    std::optional<CScopedServices> m_services;
    std::optional<zandrel::testing::CTemporaryFolder> m_temporaryFolder;
};
