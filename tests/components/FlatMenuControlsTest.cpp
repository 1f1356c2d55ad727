// Control restyling as a form that turns it on shows it: each kind of
// control painted flat over its own look, its hot, focused, pressed and
// space-bar states reached with the mouse and keys, the native look back
// when the component is switched off, and the manager handing the restyled
// controls of other forms on.
#include "components/FlatMenuControls.h"
#include "common/HangCeiling.h"

#include "common/ProgramStyle.h"
#include "common/TestSupport.h"
#include "components/ExCtrls.h"
#include "components/UpDown.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

QRgb Rgb(const QColor& colour)
{
    return colour.rgb();
}

// A form with one control of each kind, placed at fixed points.
struct TRestyledForm
{
    std::unique_ptr<QWidget> Form = std::make_unique<QWidget>();
    TFlatMenu* Flat = nullptr;
    QComboBox* Combo = nullptr;
    QLineEdit* Edit = nullptr;
    QTextEdit* Memo = nullptr;
    QCheckBox* Check = nullptr;
    QCheckBox* Grayed = nullptr;
    QRadioButton* Radio = nullptr;
    QPushButton* Button = nullptr;
    QPushButton* BitBtn = nullptr;
    QToolButton* Speed = nullptr;
    TUpDown* UpDown = nullptr;
    QFrame* Panel = nullptr;
    QListWidget* List = nullptr;
    QLineEdit* OptedOut = nullptr;

    explicit TRestyledForm(bool active = true)
    {
        Form->setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        Form->resize(420, 300);
        Flat = new TFlatMenu(Form.get());
        Combo = new QComboBox(Form.get());
        Combo->addItems({QStringLiteral("First"), QStringLiteral("Second")});
        Combo->setGeometry(10, 10, 120, 24);
        Edit = new QLineEdit(QStringLiteral("Text"), Form.get());
        Edit->setGeometry(10, 44, 120, 24);
        Memo = new QTextEdit(Form.get());
        Memo->setGeometry(10, 78, 120, 60);
        Check = new QCheckBox(QStringLiteral("Check"), Form.get());
        Check->setGeometry(150, 10, 100, 24);
        Grayed = new QCheckBox(QStringLiteral("Grayed"), Form.get());
        Grayed->setTristate(true);
        Grayed->setCheckState(Qt::PartiallyChecked);
        Grayed->setGeometry(150, 40, 100, 24);
        Radio = new QRadioButton(QStringLiteral("Radio"), Form.get());
        Radio->setChecked(true);
        Radio->setGeometry(150, 70, 100, 24);
        Button = new QPushButton(QStringLiteral("Push"), Form.get());
        Button->setGeometry(270, 10, 100, 26);
        QPixmap glyph(16, 16);
        glyph.fill(QColor(0, 128, 0));
        BitBtn = new QPushButton(QIcon(glyph), QStringLiteral("Glyph"), Form.get());
        BitBtn->setGeometry(270, 44, 100, 26);
        Speed = new QToolButton(Form.get());
        Speed->setText(QStringLiteral("Speed"));
        Speed->setGeometry(270, 78, 100, 26);
        UpDown = new TUpDown(Qt::Vertical, Form.get());
        UpDown->move(150, 110);
        Panel = new QFrame(Form.get());
        Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        Panel->setLineWidth(2);
        Panel->setGeometry(10, 150, 180, 130);
        List = new QListWidget(Panel);
        List->addItems({QStringLiteral("One"), QStringLiteral("Two")});
        List->setGeometry(10, 10, 100, 60);
        OptedOut = new QLineEdit(Panel);
        OptedOut->setProperty("Tag", 999);
        OptedOut->setGeometry(10, 80, 100, 24);
        if (active) {
            Flat->SetActive(true);
            Flat->Loaded();
        }
    }

    // Shown with the focus on the form itself, so that no control starts focused.
    void Show()
    {
        Form->setFocusPolicy(Qt::StrongFocus);
        Form->show();
        static_cast<void>(QTest::qWaitForWindowExposed(Form.get()));
        Form->activateWindow();
        Form->setFocus();
    }

    QImage Grab() const { return Form->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The pixel at a point of a control, as the form shows it.
    QRgb At(const QImage& image, const QWidget* control, QPoint p) const
    {
        return image.pixel(control->mapTo(Form.get(), p));
    }

    QColor C(TColor colour) const { return ColorToQColor(colour, Form->palette()); }
    QColor Parent() const { return Form->palette().color(QPalette::Window); }
    bool Restyled(const QWidget* control) const
    {
        const QList<TControlSubClass*> subs = Flat->SubClasses();
        return std::any_of(subs.begin(), subs.end(),
                           [control](TControlSubClass* s) { return s->Control() == control; });
    }
};

// The points each kind's flat look sets, with the colour at rest.
struct TProbe
{
    const char* Name;
    QWidget* Control;
    QPoint Point;
    QColor Flat;
};

std::vector<TProbe> ProbesAtRest(const TRestyledForm& f)
{
    const TFlatMenuColors& c = f.Flat->Colors();
    const QPalette& palette = f.Form->palette();
    const QColor shade = f.C(GetShadeColor(QColorToColor(f.Parent()), 60, palette));
    return {
        {"combo box's button", f.Combo, QPoint(f.Combo->width() - 6, f.Combo->height() - 5), f.C(clBtnFace)},
        {"combo box's outer frame", f.Combo, QPoint(0, 12), f.Parent()},
        {"edit's outline", f.Edit, QPoint(0, 12), shade},
        {"edit's covered native frame", f.Edit, QPoint(1, 12), f.Edit->palette().color(QPalette::Base)},
        {"memo's outline", f.Memo, QPoint(0, 30), shade},
        {"check box's box", f.Check, QPoint(4, 12), f.C(clWindow)},
        {"check box's frame", f.Check, QPoint(2, 12), f.C(clBtnShadow)},
        {"radio button's mark", f.Radio, QPoint(8, 12), f.C(clHighlight)},
        {"push button's face", f.Button, QPoint(6, 5), f.C(c.PaintIconBackColor)},
        {"bit button's face", f.BitBtn, QPoint(4, 20), f.C(c.PaintIconBackColor)},
        {"bit button's glyph", f.BitBtn, QPoint(f.BitBtn->width() / 2 - 20, 13), QColor(0, 128, 0)},
        {"speed button's face", f.Speed, QPoint(6, 5), f.C(c.PaintIconBackColor)},
        {"up-down's upper half", f.UpDown->UpButton(), QPoint(2, 2),
         f.C(NewColor(c.PaintSelectColor, TFlatMenu::FaceLightening, palette))},
        {"up-down's frame", f.UpDown->DownButton(), QPoint(0, 5),
         f.C(NewColor(QColorToColor(f.Parent()), 80, palette))},
        {"panel's light bevel", f.Panel, QPoint(0, 50), f.C(NewColor(QColorToColor(f.Parent()), 60, palette))},
        {"panel's dark bevel", f.Panel, QPoint(f.Panel->width() - 1, 50),
         f.C(GetShadeColor(QColorToColor(f.Parent()), 60, palette))},
        {"list box's outline", f.List, QPoint(0, 30),
         f.C(GetShadeColor(QColorToColor(f.Panel->palette().color(QPalette::Window)), 60, palette))},
    };
}

} // namespace

TEST(FlatMenuControlsTest, EachKindIsPaintedFlatAndSwitchingOffGivesTheNativeLookBack)
{
    TRestyledForm f(false);
    f.Show();
    const QImage before = f.Grab();
    orvtest::SaveImage(before, QStringLiteral("restyle-before.png"));
    EXPECT_TRUE(f.Flat->SubClasses().isEmpty());

    f.Flat->SetActive(true);
    f.Flat->Loaded();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Restyled(f.List); }, orvtest::HangCeiling));
    const QImage after = f.Grab();
    orvtest::SaveImage(after, QStringLiteral("restyle-after.png"));
    int differs = 0;
    for (const TProbe& probe : ProbesAtRest(f)) {
        EXPECT_EQ(f.At(after, probe.Control, probe.Point), Rgb(probe.Flat)) << probe.Name;
        differs += f.At(before, probe.Control, probe.Point) != Rgb(probe.Flat);
    }
    // The native look differs at most of these points.
    EXPECT_GE(differs, 10);
    // The control marked 999 keeps its own look.
    EXPECT_FALSE(f.Restyled(f.OptedOut));
    EXPECT_EQ(f.At(after, f.OptedOut, QPoint(0, 12)), f.At(before, f.OptedOut, QPoint(0, 12)));

    // Off: every control paints itself again, the same widgets as before.
    QWidget* const edit = f.Edit;
    f.Flat->SetActive(false);
    QApplication::processEvents();
    const QImage off = f.Grab();
    orvtest::SaveImage(off, QStringLiteral("restyle-off.png"));
    EXPECT_EQ(off, before);
    EXPECT_EQ(f.Edit, edit);
    EXPECT_FALSE(f.Restyled(f.Edit));
}

TEST(FlatMenuControlsTest, HotFocusedPressedAndSpaceBarStatesFollowTheMouseAndKeys)
{
    TRestyledForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Restyled(f.Button); }, orvtest::HangCeiling));
    const TFlatMenuColors& c = f.Flat->Colors();
    const QPalette& palette = f.Form->palette();
    const QPoint face(6, 5);

    // Hot: the mouse over the push button.
    QTest::mouseMove(f.Button, QPoint(50, 13));
    const QRgb hot = Rgb(f.C(NewColor(clBtnFace, TFlatMenu::HotFaceLightening, palette)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.At(f.Grab(), f.Button, face) == hot; }, orvtest::HangCeiling));
    orvtest::SaveImage(f.Button->grab().toImage(), QStringLiteral("restyle-button-hot.png"));

    // Pressed: the left button held down on it.
    QTest::mousePress(f.Button, Qt::LeftButton, {}, QPoint(50, 13));
    EXPECT_EQ(f.At(f.Grab(), f.Button, face), Rgb(f.C(c.CheckBoxFillSelectedColor)));
    orvtest::SaveImage(f.Button->grab().toImage(), QStringLiteral("restyle-button-pressed.png"));
    QTest::mouseRelease(f.Button, Qt::LeftButton, {}, QPoint(50, 13));
    EXPECT_EQ(f.At(f.Grab(), f.Button, face), hot);

    // Left: at rest again.
    QTest::mouseMove(f.Form.get(), QPoint(400, 290));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.At(f.Grab(), f.Button, face) != hot; }, orvtest::HangCeiling));

    // Focused: a click into the edit frames it in the selection's border colour.
    QTest::mouseClick(f.Edit, Qt::LeftButton, {}, QPoint(30, 12));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Edit->hasFocus(); }, orvtest::HangCeiling));
    QTest::mouseMove(f.Form.get(), QPoint(400, 290));
    const QRgb focusFrame = Rgb(f.C(NewColor(c.PaintSelectBorderColor, 60, palette)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return f.At(f.Grab(), f.Edit, QPoint(0, 12)) == focusFrame; }, orvtest::HangCeiling));
    orvtest::SaveImage(f.Edit->grab().toImage(), QStringLiteral("restyle-edit-focused.png"));

    // The space bar held on the check box shows it pressed; released, it is checked.
    f.Check->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Check->hasFocus(); }, orvtest::HangCeiling));
    QTest::keyPress(f.Check, Qt::Key_Space);
    EXPECT_EQ(f.At(f.Grab(), f.Check, QPoint(4, 12)), Rgb(f.C(c.CheckBoxFillSelectedColor)));
    orvtest::SaveImage(f.Check->grab().toImage(), QStringLiteral("restyle-check-space.png"));
    QTest::keyRelease(f.Check, Qt::Key_Space);
    EXPECT_TRUE(f.Check->isChecked());
    EXPECT_NE(f.At(f.Grab(), f.Check, QPoint(4, 12)), Rgb(f.C(c.CheckBoxFillSelectedColor)));

    // The up-down's half under the mouse is hot, the other is not.
    QTest::mouseMove(f.UpDown->UpButton(), QPoint(8, 5));
    const QRgb hotHalf = Rgb(f.C(NewColor(c.PaintSelectColor, 60, palette)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.At(f.Grab(), f.UpDown->UpButton(), QPoint(2, 2)) == hotHalf; },
                                orvtest::HangCeiling));
    EXPECT_NE(f.At(f.Grab(), f.UpDown->DownButton(), QPoint(2, 2)), hotHalf);

    // Disabled: no hot look, the caption in the disabled colour.
    f.Button->setEnabled(false);
    QTest::mouseMove(f.Button, QPoint(50, 13));
    QApplication::processEvents();
    const QImage disabled = f.Button->grab().toImage().convertToFormat(QImage::Format_RGB32);
    orvtest::SaveImage(disabled, QStringLiteral("restyle-button-disabled.png"));
    EXPECT_EQ(disabled.pixel(face), Rgb(f.C(c.PaintIconBackColor)));
    EXPECT_FALSE(orvtest::InkBounds(disabled.copy(20, 6, 60, 14), Rgb(f.C(c.PaintIconBackColor))).isEmpty());
}

TEST(FlatMenuControlsTest, AGrayedCheckBoxShowsAGreyBoxAndAGreyMark)
{
    TRestyledForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Restyled(f.Grayed); }, orvtest::HangCeiling));
    const QImage image = f.Grayed->grab().toImage().convertToFormat(QImage::Format_RGB32);
    orvtest::SaveImage(image, QStringLiteral("restyle-check-grayed.png"));
    // The box 2 pixels inside its 17-pixel cell, the mark across it.
    const QRect box(2, (image.height() - 17) / 2 + 2, 13, 13);
    EXPECT_EQ(image.pixel(box.left() + 2, box.top() + 1), qRgb(0xC0, 0xC0, 0xC0));
    int marks = 0;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x)
            marks += image.pixel(x, y) == qRgb(0x80, 0x80, 0x80);
    }
    EXPECT_GE(marks, 10);
}

// A double click as the mouse makes it on the form's window: press, release,
// and a second press soon after at the same point, which the window system
// makes a double click; the second press is held until `held` has looked.
// (QTest's own clicks never pair up: its clock moves on after each release.)
void DoubleClickOn(QWidget* control, QPoint at, const std::function<void()>& held)
{
    QWindow* window = control->window()->windowHandle();
    const QPoint local = control->mapTo(control->window(), at);
    int time = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type) {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        qt_handleMouseEvent(window, local, window->mapToGlobal(local), buttons, Qt::LeftButton, type, Qt::NoModifier,
                            time);
        time += 20;
        QApplication::processEvents();
    };
    send(QEvent::MouseButtonPress);
    send(QEvent::MouseButtonRelease);
    send(QEvent::MouseButtonPress);
    held();
    send(QEvent::MouseButtonRelease);
    QTest::lastMouseTimestamp = time + QTest::mouseDoubleClickInterval;
}

// A double click on a button or a check box is a second press: each press
// with its release is a click, and while the second is held the control
// shows pressed, as under the first.
TEST(FlatMenuControlsTest, ADoubleClickOnAButtonOrCheckBoxIsASecondPress)
{
    TRestyledForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Restyled(f.Check) && f.Restyled(f.Button) && f.Restyled(f.Speed); },
                                orvtest::HangCeiling));
    ASSERT_NE(f.Form->windowHandle(), nullptr);
    const QRgb pressed = Rgb(f.C(f.Flat->Colors().CheckBoxFillSelectedColor));
    const struct
    {
        QAbstractButton* Button;
        QPoint Face; // a point the pressed look fills
    } cases[] = {{f.Check, QPoint(4, 12)}, {f.Button, QPoint(6, 5)}, {f.Speed, QPoint(6, 5)}};
    for (const auto& c : cases) {
        const std::string name = c.Button->text().toStdString();
        int clicks = 0;
        const auto seen = QObject::connect(c.Button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
        QRgb underSecondPress = 0;
        DoubleClickOn(c.Button, QPoint(10, c.Button->height() / 2), [&] {
            const QImage image = f.Grab();
            underSecondPress = f.At(image, c.Button, c.Face);
            orvtest::SaveImage(c.Button->grab().toImage(),
                               QStringLiteral("restyle-double-click-%1.png").arg(c.Button->text().toLower()));
        });
        QObject::disconnect(seen);
        EXPECT_EQ(clicks, 2) << name;
        EXPECT_EQ(underSecondPress, pressed) << name << ": the second press shows pressed";
    }
    EXPECT_FALSE(f.Check->isChecked()) << "checked by the first click, unchecked by the second";
}

TEST(FlatMenuControlsTest, TheSetsChooseWhatIsRestyled)
{
    // No container kind: nothing at all.
    TRestyledForm none(false);
    none.Flat->SetFlatContainers({});
    none.Flat->SetActive(true);
    none.Show();
    QApplication::processEvents();
    EXPECT_TRUE(none.Flat->SubClasses().isEmpty());

    // Edits only, on panels only: the list and the form's edit stay native.
    TRestyledForm some(false);
    some.Flat->SetFlatControls({xcEdit, xcListBox});
    some.Flat->SetFlatContainers({xccPanel});
    some.Flat->SetActive(true);
    some.Show();
    EXPECT_TRUE(some.Restyled(some.List));
    EXPECT_FALSE(some.Restyled(some.Edit));
    EXPECT_FALSE(some.Restyled(some.Button));
    // Changing a set while active restyles afresh.
    some.Flat->SetFlatContainers({xccForm, xccPanel});
    EXPECT_TRUE(some.Restyled(some.Edit));
    some.Flat->SetFlatControls({xcButton});
    EXPECT_FALSE(some.Restyled(some.Edit));
    EXPECT_TRUE(some.Restyled(some.Button));
}

TEST(FlatMenuControlsTest, AToolButtonAddedLaterIsRestyledOnlyWithAutoDetect)
{
    for (const bool autoDetect : {false, true}) {
        TRestyledForm f;
        f.Flat->AutoDetect = autoDetect;
        f.Show();
        auto* later = new QToolButton(f.Form.get());
        later->setText(QStringLiteral("Later"));
        later->setGeometry(270, 120, 100, 26);
        later->show();
        QApplication::processEvents();
        EXPECT_EQ(f.Restyled(later), autoDetect);
    }
}

TEST(FlatMenuControlsTest, TheManagerRestylesOtherFormsAndHandsTheirControlsOn)
{
    TRestyledForm first;
    first.Show();
    ASSERT_EQ(FlatMenuManager()->CurrentFlatMenu(), first.Flat);

    // A dialog without a component of its own, shown later, is restyled by the current one.
    QWidget dialog;
    dialog.resize(200, 80);
    auto* edit = new QLineEdit(&dialog);
    edit->setGeometry(10, 10, 120, 24);
    QWidget optedOut;
    optedOut.setProperty("Tag", 999);
    auto* native = new QLineEdit(&optedOut);
    dialog.show();
    optedOut.show();
    const auto restyledBy = [](const TFlatMenu* menu, const QWidget* control) {
        const QList<TControlSubClass*> subs = menu->SubClasses();
        return std::any_of(subs.begin(), subs.end(),
                           [control](TControlSubClass* s) { return s->Control() == control; });
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return restyledBy(first.Flat, edit); }, orvtest::HangCeiling));
    EXPECT_FALSE(restyledBy(first.Flat, native));

    // A second active component; when the first goes, it takes the dialog's edit over.
    auto second = std::make_unique<TRestyledForm>();
    second->Show();
    EXPECT_EQ(FlatMenuManager()->CurrentFlatMenu(), first.Flat);
    delete first.Flat;
    first.Flat = nullptr;
    EXPECT_EQ(FlatMenuManager()->CurrentFlatMenu(), second->Flat);
    EXPECT_TRUE(restyledBy(second->Flat, edit));
    EXPECT_FALSE(restyledBy(second->Flat, first.Edit));

    // The last one gone: the dialog's edit looks native again.
    second.reset();
    EXPECT_EQ(FlatMenuManager(), nullptr);
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QLineEdit reference;
    reference.resize(edit->size());
    reference.setText(edit->text());
    EXPECT_NE(image.pixel(10, 22), qRgb(0, 0, 0)) << "the dialog is painted";
    EXPECT_EQ(edit->grab().toImage().convertToFormat(QImage::Format_RGB32),
              reference.grab().toImage().convertToFormat(QImage::Format_RGB32));
}

TEST(FlatMenuControlsTest, EachKindInEachStateIsGrabbedForALook)
{
    // A sheet of every restyled kind: at rest, hot, focused, pressed and disabled.
    TRestyledForm f;
    f.Show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.Restyled(f.List); }, orvtest::HangCeiling));
    const QList<QWidget*> kinds = {f.Combo,  f.Edit,   f.Memo,  f.Check,  f.Grayed, f.Radio,
                                   f.Button, f.BitBtn, f.Speed, f.UpDown, f.Panel,  f.List};
    const QStringList states = {"rest", "hot", "focused", "pressed", "disabled"};
    QImage sheet(5 * 190, kinds.size() * 70, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    for (int row = 0; row < kinds.size(); ++row) {
        QWidget* w = kinds[row];
        QWidget* target = w == f.UpDown ? static_cast<QWidget*>(f.UpDown->UpButton()) : w;
        for (int col = 0; col < states.size(); ++col) {
            const QPoint centre(std::min(30, target->width() / 2), target->height() / 2);
            QTest::mouseMove(f.Form.get(), QPoint(410, 295));
            f.Form->setFocus();
            w->setEnabled(true);
            if (states[col] == "hot")
                QTest::mouseMove(target, centre);
            if (states[col] == "focused")
                w->setFocus();
            if (states[col] == "pressed")
                QTest::mousePress(target, Qt::LeftButton, {}, centre);
            if (states[col] == "disabled")
                w->setEnabled(false);
            QApplication::processEvents();
            QRect area = QRect(w->mapTo(f.Form.get(), QPoint(0, 0)), w->size());
            painter.drawImage(col * 190 + 4, row * 70 + 4,
                              f.Grab().copy(area.intersected(QRect(0, 0, 420, 300))
                                                .adjusted(0, 0, 0, 0)
                                                .intersected(QRect(area.topLeft(), QSize(180, 62)))));
            if (states[col] == "pressed")
                QTest::mouseRelease(target, Qt::LeftButton, {}, centre);
            w->setEnabled(true);
        }
    }
    painter.end();
    orvtest::SaveImage(sheet, QStringLiteral("restyle-sheet.png"));
    // Every cell of the sheet shows something.
    for (int row = 0; row < kinds.size(); ++row) {
        for (int col = 0; col < states.size(); ++col)
            EXPECT_FALSE(orvtest::InkBounds(sheet.copy(col * 190, row * 70, 190, 70), qRgb(255, 255, 255)).isEmpty());
    }
}

// The window's component rules the application's menus as it stands: a
// colour set later shows at the next paint; switched off it hands the
// menus to the style under the flat one, switched on it takes them back.
TEST(FlatMenuComponentTest, TheMenusFollowTheComponentsSettingsAndItsActiveSwitch)
{
    orvtest::TProgramStyle program;
    QWidget form;
    auto* flat = new TFlatMenu(&form);
    flat->SetFlatContainers({});
    flat->SetFlatControls({xcMainMenu, xcPopupMenu});
    flat->SetActive(true);
    InstallFlatMenus(*flat);
    auto* style = dynamic_cast<TFlatMenuStyle*>(QApplication::style());
    ASSERT_NE(style, nullptr);

    QMenu menu;
    QAction* first = menu.addAction(QStringLiteral("First"));
    menu.addAction(QStringLiteral("Second"));
    QMenu plain;
    plain.setStyle(style->baseStyle());
    QAction* twin = plain.addAction(QStringLiteral("First"));
    plain.popup(QPoint(300, 40));
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.isVisible() && plain.isVisible(); }));
    const QRect item = menu.actionGeometry(first);
    const auto pixelAt = [&](int x) { return menu.grab().toImage().pixel(x, item.center().y()); };

    // Colours of the component's own, set after the style was installed.
    flat->UseSystemColors = false;
    flat->Color = 0x0000FF;         // red
    flat->IconBackColor = 0x00FF00; // green
    menu.update();
    EXPECT_EQ(pixelAt(item.right() - 4), qRgb(255, 0, 0));
    EXPECT_EQ(pixelAt(item.left() + 5), qRgb(0, 255, 0));
    orvtest::SaveImage(menu.grab().toImage(), QStringLiteral("flat-menu-own-colours.png"));

    flat->SetActive(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu.actionGeometry(first).height() == plain.actionGeometry(twin).height(); }))
        << menu.actionGeometry(first).height() << " " << plain.actionGeometry(twin).height();
    const QRect baseItem = menu.actionGeometry(first);
    const QImage handedBack = menu.grab().toImage();
    EXPECT_NE(handedBack.pixel(baseItem.right() - 4, baseItem.center().y()), qRgb(255, 0, 0));
    EXPECT_NE(handedBack.pixel(baseItem.left() + 5, baseItem.center().y()), qRgb(0, 255, 0));

    flat->SetActive(true);
    const QRect again = menu.actionGeometry(first);
    EXPECT_EQ(again.height(), item.height());
    EXPECT_EQ(menu.grab().toImage().pixel(again.right() - 4, again.center().y()), qRgb(255, 0, 0));
    plain.close();
    menu.close();
}
