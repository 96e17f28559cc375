// The dialogs take the style the user chose for Qt programs (QT_STYLE_OVERRIDE here, which this test
// program sets before Qt starts, as a desktop's own setting would be), not one of the program's own.
#include "tests/desktop/DesktopTest.h"

#include "framework/testing/TestPlatform.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

#include <cstdlib>

TEST_F(CDesktopTest, TheDialogTakesTheStyleTheUserChose)
{
    const QString chosen = qEnvironmentVariable("QT_STYLE_OVERRIDE");
    ASSERT_FALSE(chosen.isEmpty()) << "the test program sets QT_STYLE_OVERRIDE";
    m_script.Then([&](CDialogProbe& main) {
        EXPECT_EQ(QApplication::style()->name().compare(chosen, Qt::CaseInsensitive), 0)
            << QApplication::style()->name().toStdString();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            for (QPushButton* button : widget->findChildren<QPushButton*>())
                EXPECT_EQ(button->style()->name().compare(chosen, Qt::CaseInsensitive), 0)
                    << button->text().toStdString();
        }
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The style other than the one Qt takes by itself on a desktop without a theme (Fusion).
    setenv("QT_STYLE_OVERRIDE", "Windows", 1);
    if (!StartTestPlatform(argv[0]))
        return 1;
    const int result = RUN_ALL_TESTS();
    StopTestPlatform();
    return result;
}
