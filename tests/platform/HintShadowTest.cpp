// The program's one hint window: a control's tool tip shows in it when the
// mouse rests on the control; it paints a shadow of its own only where the
// display blends windows, and has no margin anywhere else.
#include "platform/HintShadow.h"
#include "common/HangCeiling.h"

#include "common/TestSupport.h"

#include "platform/Colors.h"
#include "platform/ScopeExit.h"

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct TWindow
{
    std::unique_ptr<QWidget> Window = std::make_unique<QWidget>();
    QToolButton* Button = new QToolButton;

    TWindow()
    {
        auto* layout = new QVBoxLayout(Window.get());
        Button->setText(QStringLiteral("Find"));
        Button->setToolTip(QStringLiteral("Find <next> & more"));
        layout->addWidget(Button);
        Window->resize(200, 100);
        Window->show();
        QApplication::setActiveWindow(Window.get());
        static_cast<void>(QTest::qWaitForWindowActive(Window.get()));
    }

    // The mouse comes to rest on the button, as a person's would.
    bool HoverButton() const
    {
        QTest::mouseMove(Button, QPoint(4, 4));
        QTest::mouseMove(Button, QPoint(6, 6));
        return QTest::qWaitFor([] { return !HintWindow::Text().isEmpty(); }, orvtest::HangCeiling);
    }
};

} // namespace

TEST(HintShadowTest, AControlsToolTipShowsInTheHintWindowWithoutAMarginWhereNothingBlends)
{
    HintWindow::Install();
    TShadowedHintWindow::SetDisplayBlendsWindows(false);
    auto reset = ScopeExit([] { TShadowedHintWindow::SetDisplayBlendsWindows(std::nullopt); });
    TWindow w;
    ASSERT_TRUE(w.HoverButton());
    EXPECT_EQ(HintWindow::Text(), QStringLiteral("Find <next> & more"));
    TShadowedHintWindow* hint = HintWindow::Window();
    ASSERT_TRUE(hint && hint->isVisible());
    EXPECT_EQ(hint->geometry(), hint->FaceGeometry());
    EXPECT_FALSE(hint->testAttribute(Qt::WA_TranslucentBackground));
    const QImage image = hint->grab().toImage();
    orvtest::SaveImage(image, QStringLiteral("hint-plain.png"));
    // The frame is the window's edge; inside it the hint colour, no black band.
    const QRgb info = ColorToQColor(clInfoBk).rgb();
    EXPECT_EQ(image.pixel(image.width() - 1, image.height() - 1), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), info);
    EXPECT_EQ(image.pixel(image.width() - 2, 1), info);
    // The text is drawn as typed.
    EXPECT_GT(orvtest::TextInkPixels(hint), 0);
    // A press on the control ends the hint.
    QTest::mouseClick(w.Button, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_TRUE(HintWindow::Text().isEmpty());
    EXPECT_FALSE(hint->isVisible());
}

TEST(HintShadowTest, WhereTheDisplayBlendsWindowsTheHintCastsItsOwnShadowRightAndBelow)
{
    HintWindow::Install();
    TShadowedHintWindow::SetDisplayBlendsWindows(true);
    auto reset = ScopeExit([] { TShadowedHintWindow::SetDisplayBlendsWindows(std::nullopt); });
    TWindow w;
    ASSERT_TRUE(w.HoverButton());
    TShadowedHintWindow* hint = HintWindow::Window();
    ASSERT_TRUE(hint && hint->isVisible());
    const QMargins margins = hint->ShadowMargins();
    EXPECT_EQ(margins, QMargins(0, 0, 4, 4));
    EXPECT_EQ(hint->geometry(), hint->FaceGeometry().marginsAdded(margins));
    QImage image = hint->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    orvtest::SaveImage(image, QStringLiteral("hint-shadowed.png"));
    // As a person sees it over a white window, enlarged.
    QImage onWhite(image.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter(&onWhite).drawImage(0, 0, image);
    orvtest::SaveImage(onWhite.scaled(onWhite.size() * 4), QStringLiteral("hint-shadowed-x4.png"));
    const QRect face = hint->FaceRect();
    EXPECT_EQ(image.pixel(face.right() - 1, face.bottom() - 1), ColorToQColor(clInfoBk).rgb());
    // Below and right of the face a translucent dark band, darkest at the face.
    const QRgb nearShadow = image.pixel(face.center().x(), face.bottom() + 1);
    const QRgb farShadow = image.pixel(face.center().x(), face.bottom() + 4);
    EXPECT_GT(qAlpha(nearShadow), qAlpha(farShadow));
    EXPECT_GT(qAlpha(farShadow), 0);
    EXPECT_LT(qAlpha(nearShadow), 255);
    EXPECT_GT(qAlpha(image.pixel(face.right() + 2, face.center().y())), 0);
    // Nothing above the shadow's start: the corner beside the face's top stays clear.
    EXPECT_EQ(qAlpha(image.pixel(image.width() - 1, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(0, image.height() - 1)), 0);

    // Once the display stops blending, the next hint has no margin again.
    HintWindow::HideText();
    TShadowedHintWindow::SetDisplayBlendsWindows(false);
    QTest::mouseMove(w.Window.get(), QPoint(150, 90));
    ASSERT_TRUE(w.HoverButton());
    EXPECT_EQ(hint->geometry(), hint->FaceGeometry());
    HintWindow::HideText();
}
