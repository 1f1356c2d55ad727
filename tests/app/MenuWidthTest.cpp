// The main window's menus are wide enough for what they show: every item's
// caption is drawn whole, in the menu's own font, with room before its
// shortcut or its submenu's arrow. The menus are opened as a person opens
// them, and read from what the screen shows.
#include "AnsweredForm.h"
#include "MenuClicks.h"
#include "ProgramRunner.h"
#include "SamplePlan.h"
#include "common/EventLoop.h"
#include "common/HangCeiling.h"
#include "common/TestSupport.h"

#include "app/MainForm.h"
#include "components/FlatMenuControls.h"
#include "document/Language.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvapp;
using orvtest::RunLoopUntil;

namespace {

// The pixel columns of `image` in [x0, x1) with a pixel other than `background` in rows [y0, y1).
std::vector<bool> InkColumns(const QImage& image, int x0, int x1, int y0, int y1, QRgb background)
{
    std::vector<bool> ink(std::max(0, x1 - x0), false);
    for (int x = std::max(x0, 0); x < std::min(x1, image.width()); ++x) {
        for (int y = std::max(y0, 0); y < std::min(y1, image.height()) && !ink[x - x0]; ++y)
            ink[x - x0] = image.pixel(x, y) != background;
    }
    return ink;
}

// The ink width of a caption drawn whole, by the menus' own item drawing on
// a surface wide enough for any caption.
int CaptionInkWidth(const TFlatMenuStyle& style, const QString& caption, const QPalette& palette, int height)
{
    const TFlatMenuColors& colors = style.Colors(palette, true);
    const QRgb background = ColorToQColor(colors.PaintColor, palette).rgb();
    TFlatMenuItem item;
    item.Caption = caption;
    QImage image(2000, height, QImage::Format_RGB32);
    QPainter painter(&image);
    style.Menu().DrawItem(painter, image.rect(), item, colors, palette);
    painter.end();
    const int strip = style.Menu().IconWidth + 1;
    return orvtest::InkBounds(image.copy(strip, 1, image.width() - strip, height - 2), background).width();
}

class MenuWidthTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    QTemporaryDir Data;
    std::unique_ptr<TEnvironmentScope> DataHome;
    TRuntimeFolder Runtime;
    TEnvironmentScope RuntimeHome{"XDG_RUNTIME_DIR", Runtime.Path().toLocal8Bit()};
    std::unique_ptr<TAnsweredForm> Form;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid() && Data.isValid());
        InstallShippedLanguages(Data.path(), DataHome);
        if (HasFatalFailure())
            return;
        CloseLanguage();
        Form = std::make_unique<TAnsweredForm>();
        Form->SetSettingsFileName(Folder.path() + QStringLiteral("/config/Orv/Orv.ini"));
        Form->HookIdleWork();
        Form->resize(1024, 700);
        Form->LoadSettings();
        // A document in a deep folder, so that the Window menu names a long path.
        const QString deep = Folder.path() + QStringLiteral("/plans of the workshop/second quarter");
        ASSERT_TRUE(QDir().mkpath(deep));
        const QString plan = deep + QStringLiteral("/workshop planning board.orv");
        ASSERT_TRUE(QFile::copy(SamplePlan, plan));
        Form->OpenCommandLineDocument({plan});
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get(), orvtest::HangCeiling));
    }

    void TearDown() override
    {
        CloseMenus();
        Form->FinishInstanceChannel();
        Form.reset();
        CloseLanguage();
    }

    // Checks every item of an open menu: the caption's ink is as wide as
    // the caption drawn whole, and a gap follows it inside the item.
    void ExpectCaptionsFit(QMenu* menu, const QString& picture)
    {
        const auto* style = dynamic_cast<const TFlatMenuStyle*>(menu->style());
        ASSERT_NE(style, nullptr);
        const TFlatMenuColors& colors = style->Colors(menu->palette(), true);
        const QRgb background = ColorToQColor(colors.PaintColor, menu->palette()).rgb();
        const QImage image = menu->grab().toImage().convertToFormat(QImage::Format_RGB32);
        orvtest::SaveImage(image, picture);
        const int strip = style->Menu().IconWidth;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString caption = action->text().section(u'\t', 0, 0);
            const QRect r = menu->actionGeometry(action);
            const int x0 = r.left() + strip + 1;
            const std::vector<bool> ink = InkColumns(image, x0, r.right() + 1, r.top() + 1, r.bottom(), background);
            const auto first = std::find(ink.begin(), ink.end(), true);
            ASSERT_NE(first, ink.end()) << caption.toStdString();
            const int start = int(first - ink.begin());
            const int width = CaptionInkWidth(*style, caption, menu->palette(), r.height());
            // The caption's last column has ink: it is not cut at the edge.
            const int last = start + width - 1;
            ASSERT_LT(last, int(ink.size())) << caption.toStdString() << " is cut at the menu's edge";
            EXPECT_TRUE(ink[last]) << caption.toStdString() << " ends early: its ink is " << width << " wide";
            // Four clear columns follow it, inside the item: no shortcut or
            // arrow runs into it, and the menu's edge does not touch it.
            for (int x = last + 1; x <= last + 4; ++x) {
                ASSERT_LT(x, int(ink.size())) << caption.toStdString() << " touches the menu's edge";
                EXPECT_FALSE(ink[x]) << caption.toStdString() << " runs into what follows at column " << x;
            }
            if (action->menu()) {
                // The submenu's arrow is drawn inside the item, after the gap.
                EXPECT_TRUE(std::find(ink.begin() + last + 5, ink.end(), true) != ink.end())
                    << caption.toStdString() << " shows no arrow";
            }
        }
    }
};

} // namespace

TEST_F(MenuWidthTest, TheLanguageWindowAndEvaluationMenusShowTheirCaptionsWhole)
{
    QMenu* languages = OpenBarMenu(*Form, QStringLiteral("&Language"));
    ASSERT_NE(languages, nullptr);
    ASSERT_NE(MenuItem(languages, QStringLiteral("Deutsch")), nullptr);
    ExpectCaptionsFit(languages, QStringLiteral("menu-language.png"));
    CloseMenus();

    // The Window menu names this window's document once the lookup has run.
    ASSERT_TRUE(Form->StartInstanceChannel());
    QMenu* windows = Form->WindowMenu();
    ASSERT_TRUE(RunLoopUntil([&] { return !windows->actions().isEmpty(); }, orvtest::HangCeiling));
    windows = OpenBarMenu(*Form, QStringLiteral("&Window"));
    ASSERT_NE(windows, nullptr);
    EXPECT_TRUE(windows->actions().last()->text().contains(QStringLiteral("workshop planning board.orv")));
    ExpectCaptionsFit(windows, QStringLiteral("menu-window.png"));
    CloseMenus();

    QMenu* evaluation = OpenBarMenu(*Form, QStringLiteral("Evaluation"));
    ASSERT_NE(evaluation, nullptr);
    ExpectCaptionsFit(evaluation, QStringLiteral("menu-evaluation.png"));
    CloseMenus();
}

TEST_F(MenuWidthTest, EveryMenuOfTheBarShowsItsCaptionsWholeWithRoomForShortcutsAndArrows)
{
    for (QAction* top : Form->menuBar()->actions()) {
        if (!top->menu() || !top->isVisible())
            continue;
        QMenu* menu = OpenBarMenu(*Form, top->text());
        ASSERT_NE(menu, nullptr) << top->text().toStdString();
        ExpectCaptionsFit(menu,
                          QStringLiteral("menu-all-") + PlainCaption(top->text()).toLower() + QStringLiteral(".png"));
        CloseMenus();
    }
}

TEST_F(MenuWidthTest, TheWindowsFlatMenuComponentRestylesMenusOnlyAndNoControl)
{
    auto* flat = dynamic_cast<TFlatMenu*>(Form->findChild<QObject*>(QStringLiteral("FlatMenu1")));
    ASSERT_NE(flat, nullptr);
    EXPECT_TRUE(flat->Active());
    ASSERT_TRUE(
        RunLoopUntil([] { return FlatMenuManager() && FlatMenuManager()->CurrentFlatMenu(); }, orvtest::HangCeiling));
    EXPECT_EQ(FlatMenuManager()->CurrentFlatMenu(), flat);
    EXPECT_TRUE(flat->SubClasses().isEmpty());
}
