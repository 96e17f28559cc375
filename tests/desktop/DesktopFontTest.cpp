// The dialogs follow the desktop's font: Qt gives the platform's (or qt6ct's) general font as the
// application's font, so the test sets that font as a desktop would before the program opens its dialog.
#include "tests/desktop/DesktopTest.h"

#include "res/resource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The top-level window that shows the dialog the probe drives.
QWidget* DialogWidget(const std::string& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->windowTitle() == QString::fromStdString(title))
            return widget;
    }
    return nullptr;
}

// Every text of the dialog whose whole text does not fit the control that shows it, with why.
std::vector<std::string> TextsThatDoNotFit(QWidget& dialog)
{
    std::vector<std::string> misfits;
    const auto note = [&](const QString& text, const QSize& needed, const QSize& room) {
        if (needed.width() > room.width() || needed.height() > room.height())
            misfits.push_back(text.left(30).toStdString() + ": needs " + std::to_string(needed.width()) + " x " +
                              std::to_string(needed.height()) + ", has " + std::to_string(room.width()) + " x " +
                              std::to_string(room.height()));
    };
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisibleTo(&dialog))
            continue;
        const QFontMetrics metrics(child->font());
        if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
            const QRect room =
                label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
            const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            // The lines as the label wraps them, each a line's spacing below the one before.
            const QRect bound = metrics.boundingRect(room, flags, label->text());
            const int lines = std::max(1, (bound.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
            note(label->text(), QSize(bound.width(), (lines - 1) * metrics.lineSpacing() + metrics.height()),
                 room.size());
        } else if (auto* button = qobject_cast<QPushButton*>(child)) {
            note(button->text(), QSize(metrics.horizontalAdvance(button->text()), metrics.height()), button->size());
        } else if (auto* edit = qobject_cast<QLineEdit*>(child)) {
            note(edit->text(), QSize(metrics.horizontalAdvance(edit->text()), metrics.height()), edit->size());
        }
    }
    return misfits;
}

class DesktopFontTest : public CDesktopTest {
protected:
    void TearDown() override
    {
        QApplication::setFont(m_desktopFont);
        CDesktopTest::TearDown();
    }

    const QFont m_desktopFont = QApplication::font();
};

}  // namespace

TEST_F(DesktopFontTest, TheDialogsGrowWithTheDesktopFontAndEveryTextFits)
{
    // The standard desktop size, and the 16 points of a user who reads large text.
    const int pointSizes[] = {9, 16};
    std::vector<QSize> mainSizes;
    std::vector<QSize> aboutSizes;
    for (const int points : pointSizes) {
        SCOPED_TRACE(points);
        QFont desktop = m_desktopFont;
        desktop.setPointSize(points);
        QApplication::setFont(desktop);
        m_script
            .Then([&](CDialogProbe& main) {
                QWidget* dialog = DialogWidget(main.Title());
                ASSERT_NE(dialog, nullptr);
                mainSizes.push_back(dialog->size());
                EXPECT_EQ(TextsThatDoNotFit(*dialog), std::vector<std::string>{});
                main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
                main.Press(CTestKey::Escape);
            })
            .Then([&](CDialogProbe& about) {
                QWidget* dialog = DialogWidget(about.Title());
                ASSERT_NE(dialog, nullptr);
                aboutSizes.push_back(dialog->size());
                EXPECT_EQ(TextsThatDoNotFit(*dialog), std::vector<std::string>{});
                about.Press(CTestKey::Escape);
            });
        RunApplication();
    }

    // The whole dialog grows as the font does, in both directions alike, so it keeps its proportions.
    for (const std::vector<QSize>* sizes : {&mainSizes, &aboutSizes}) {
        ASSERT_EQ(sizes->size(), 2u);
        const double wider = static_cast<double>((*sizes)[1].width()) / (*sizes)[0].width();
        const double taller = static_cast<double>((*sizes)[1].height()) / (*sizes)[0].height();
        EXPECT_NEAR(wider, 16.0 / 9.0, 0.2);
        EXPECT_NEAR(taller, 16.0 / 9.0, 0.2);
        EXPECT_NEAR(wider / taller, 1.0, 0.08);
    }
}
