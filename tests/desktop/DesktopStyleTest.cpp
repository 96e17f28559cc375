// The dialogs take the style the user chose for Qt programs (QT_STYLE_OVERRIDE here, which this test
// program is started with, as a desktop's own setting would be), not one of the program's own.
#include "tests/desktop/DesktopTest.h"

#include <QApplication>
#include <QPushButton>
#include <QStyle>

TEST_F(CDesktopTest, TheDialogTakesTheStyleTheUserChose)
{
    const QString chosen = qEnvironmentVariable("QT_STYLE_OVERRIDE");
    ASSERT_FALSE(chosen.isEmpty()) << "the test program runs with QT_STYLE_OVERRIDE set";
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
