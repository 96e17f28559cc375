// The program's icon on a screen at twice the scale: the window icon, the About box's icon and the icon
// that the minimised dialog paints are rendered from the icon's drawings at the screen's device pixels,
// not blown up from the 32-pixel image.
// A program of its own, because Qt reads the scale factor once, when the application starts.

#include "framework/qt/QtDialogWindow.h"
#include "framework/testing/TestPlatform.h"
#include "res/resource.h"
#include "tests/desktop/DesktopTest.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

constexpr char kIconFolder[] = ZANDREL_SOURCE_DIR "/res/icons/";

// An icon file of the sources as the picture it stands for at the side in pixels: an SVG drawing
// rendered at that side, an XPM image as it is.
QImage SourcePicture(const std::string& name, int side)
{
    const QString path = QString::fromStdString(kIconFolder + name);
    if (name.ends_with(".xpm"))
        return QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QSvgRenderer renderer(path);
    EXPECT_TRUE(renderer.isValid()) << "cannot read " << path.toStdString();
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

// The number of pixels in which two pictures of the same size differ by more than a rounding step.
int DifferentPixels(const QImage& picture, const QImage& expected)
{
    const QImage left = picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int different = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb a = left.pixel(x, y);
            const QRgb b = right.pixel(x, y);
            const bool near = std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
                              std::abs(qBlue(a) - qBlue(b)) <= 2 && std::abs(qAlpha(a) - qAlpha(b)) <= 2;
            different += near ? 0 : 1;
        }
    }
    return different;
}

// Checks that a pixmap covers the logical side at twice the scale and shows the source's picture.
void ExpectTwiceTheScale(const QPixmap& pixmap, int logicalSide, const std::string& source)
{
    const int side = 2 * logicalSide;
    ASSERT_EQ(pixmap.width(), side) << "a " << logicalSide << "-pixel icon at twice the scale";
    ASSERT_EQ(pixmap.height(), side);
    EXPECT_EQ(pixmap.devicePixelRatio(), 2.0);
    const QImage expected = SourcePicture(source, side);
    ASSERT_EQ(expected.size(), pixmap.size()) << source;
    EXPECT_EQ(DifferentPixels(pixmap.toImage(), expected), 0) << "not the picture of " << source;
}

// The dialog's Qt window.
QWidget& DialogWidget(CDialogProbe& probe)
{
    auto* window = dynamic_cast<CQtDialogWindow*>(probe.Dialog().PlatformWindow());
    EXPECT_NE(window, nullptr);
    return *window->Widget();
}

}  // namespace

using IconScaleTest = CDesktopTest;

// The renderings differ from the blown-up 32-pixel image, so the checks below tell them apart.
TEST(IconScaleSourcesTest, TheDrawingsAtTwiceTheScaleDifferFromTheBlownUpImage)
{
    const QImage blownUp = SourcePicture("zandrel-32.xpm", 32).scaled(64, 64);
    const QImage drawing = SourcePicture("zandrel.svg", 64);
    ASSERT_EQ(blownUp.size(), drawing.size());
    EXPECT_GT(DifferentPixels(blownUp, drawing), 64) << "fewer than a row of pixels tell them apart";
}

TEST_F(IconScaleTest, TheWindowIconIsRenderedAtTheScreensDevicePixels)
{
    ASSERT_EQ(qApp->devicePixelRatio(), 2.0) << "the program runs at twice the scale";
    const struct {
        int logicalSide;
        const char* source;
    } cases[] = {
        {16, "zandrel-32.xpm"},  // 32 device pixels: the image drawn for that grid
        {24, "zandrel-48.svg"},  // 48 device pixels: the drawing made for that grid
        {32, "zandrel.svg"},
        {64, "zandrel.svg"},
    };
    m_script.Then([&](CDialogProbe& main) {
        const QIcon icon = DialogWidget(main).windowIcon();
        ASSERT_FALSE(icon.isNull());
        for (const auto& iconCase : cases) {
            SCOPED_TRACE(testing::Message() << iconCase.logicalSide << " pixels");
            ExpectTwiceTheScale(icon.pixmap(QSize(iconCase.logicalSide, iconCase.logicalSide), 2.0),
                                iconCase.logicalSide, iconCase.source);
        }
        // The window system is offered the sizes that launchers and task bars use.
        const QList<QSize> sizes = icon.availableSizes();
        for (int side : {16, 32, 48, 64, 128, 256})
            EXPECT_TRUE(sizes.contains(QSize(side, side))) << side << " pixels";
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

TEST_F(IconScaleTest, TheAboutBoxIconIsRenderedAtTheScreensDevicePixels)
{
    m_script
        .Then([&](CDialogProbe& main) {
            main.Dialog().SendMessage(WM_SYSCOMMAND, IDM_ABOUTBOX, 0);
            main.Press(CTestKey::Escape);
        })
        .Then([&](CDialogProbe& about) {
            int icons = 0;
            for (const QLabel* label : DialogWidget(about).findChildren<QLabel*>()) {
                const QPixmap pixmap = label->pixmap();
                if (pixmap.isNull())
                    continue;
                ++icons;
                EXPECT_EQ(label->size(), QSize(32, 32));
                ExpectTwiceTheScale(pixmap, 32, "zandrel.svg");
            }
            EXPECT_EQ(icons, 1) << "the About box shows one icon";
            about.Press(CTestKey::Escape);
        });
    RunApplication();
    EXPECT_EQ(m_script.DialogsOpened(), (std::vector<UINT>{IDD_MAIN, IDD_ABOUTBOX}));
}

TEST_F(IconScaleTest, TheMinimisedDialogPaintsItsIconAtTheScreensDevicePixels)
{
    m_script.Then([&](CDialogProbe& main) {
        // The dialog minimised to a 36 x 36 client area paints its 32-pixel icon at 2, 2.
        QWidget& widget = DialogWidget(main);
        const QSize size = widget.size();
        const Qt::WindowStates states = widget.windowState();
        widget.hide();
        widget.setMinimumSize(0, 0);
        widget.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget.setWindowState(states | Qt::WindowMinimized);
        widget.resize(36, 36);
        QImage painted(72, 72, QImage::Format_ARGB32_Premultiplied);
        painted.setDevicePixelRatio(2.0);
        painted.fill(Qt::magenta);
        widget.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        widget.setWindowState(states);
        widget.setFixedSize(size);
        widget.show();

        QImage expected(64, 64, QImage::Format_ARGB32_Premultiplied);
        expected.fill(painted.pixelColor(0, 0));
        QPainter painter(&expected);
        painter.drawImage(0, 0, SourcePicture("zandrel.svg", 64));
        painter.end();
        EXPECT_NE(painted.pixel(0, 0), QColor(Qt::magenta).rgba()) << "the background was not erased";
        EXPECT_EQ(DifferentPixels(painted.copy(4, 4, 64, 64), expected), 0) << "not the drawing at 64 pixels";
        main.Press(CTestKey::Escape);
    });
    RunApplication();
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_SCALE_FACTOR", "2", 1);
    if (!StartTestPlatform(argv[0]))
        return 1;
    const int result = RUN_ALL_TESTS();
    StopTestPlatform();
    return result;
}
