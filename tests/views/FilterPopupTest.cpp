#include "views/FilterPopup.h"
#include "common/HangCeiling.h"

#include "components/AutocompletingEdit.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class FilterPopupTest : public ::testing::Test
{
protected:
    TFilterPopup Popup;
    TFilterParams Filter;
    int Deactivations = 0;

    void SetUp() override
    {
        Filter.Kind = fkText;
        Filter.Mode = fmTextMatch;
        Filter.Value1 = QStringLiteral("old");
        // What the main window's handler does: hide, and store only on OK.
        Popup.OnDeactivate = [this] {
            ++Deactivations;
            Popup.hide();
            if (Popup.ModalResult() == TFilterPopup::mrOk)
                Popup.ReadChoice(Filter, [](const QDate& date) { return date.toString(QStringLiteral("dd.MM.yyyy")); });
        };
    }
    void Show(bool number, bool date, bool list)
    {
        Popup.ShowNumberControls(number);
        Popup.ShowDateControls(date);
        Popup.ShowListControls(list);
        Popup.RadioButtonClick();
        Popup.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Popup, orvtest::HangCeiling));
    }
    void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(6, widget->height() / 2)); }
    void Type(QLineEdit* edit, const QString& text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
};

TEST_F(FilterPopupTest, ANumberByValueSetsItsComparisonAndMovesTheValueEdit)
{
    struct Case
    {
        int Button;
        TFilterMode Mode;
    } cases[] = {{4, fmSmallerThan}, {5, fmBiggerThan}, {6, fmEqualTo}};
    for (const Case& c : cases) {
        Show(true, false, false);
        QRadioButton* button = Popup.RadioButton(c.Button);
        Click(button);
        EXPECT_EQ(Popup.Edit(4)->y(), button->y() - 3);
        EXPECT_TRUE(Popup.Edit(4)->isEnabled());
        EXPECT_FALSE(Popup.Edit(2)->isEnabled());
        Type(Popup.Edit(4), QStringLiteral("5"));
        Click(Popup.OkButton());
        EXPECT_FALSE(Popup.isVisible());
        EXPECT_EQ(Filter.Kind, fkNumber);
        EXPECT_EQ(Filter.Mode, c.Mode);
        EXPECT_EQ(Filter.Value1, QStringLiteral("5"));
    }
}

TEST_F(FilterPopupTest, ARangeTakesBothEnds)
{
    Show(true, false, false);
    Click(Popup.RadioButton(7));
    EXPECT_FALSE(Popup.Edit(4)->isEnabled());
    EXPECT_TRUE(Popup.Edit(2)->isEnabled() && Popup.Edit(3)->isEnabled());
    Type(Popup.Edit(2), QStringLiteral("3"));
    Type(Popup.Edit(3), QStringLiteral("5"));
    // Enter in any control accepts.
    QTest::keyClick(Popup.Edit(3), Qt::Key_Return);
    EXPECT_EQ(Filter.Kind, fkNumber);
    EXPECT_EQ(Filter.Mode, fmFromTo);
    EXPECT_EQ(Filter.Value1, QStringLiteral("3"));
    EXPECT_EQ(Filter.Value2, QStringLiteral("5"));

    Show(false, true, false);
    Click(Popup.RadioButton(3));
    Popup.DateTimePicker(1)->setDate(QDate(2026, 3, 1));
    Popup.DateTimePicker(2)->setDate(QDate(2026, 3, 5));
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkDate);
    EXPECT_EQ(Filter.Mode, fmFromTo);
    EXPECT_EQ(Filter.Value1, QStringLiteral("01.03.2026"));
    EXPECT_EQ(Filter.Value2, QStringLiteral("05.03.2026"));
}

TEST_F(FilterPopupTest, AListKeepsTheSelectedItems)
{
    Popup.ListBox()->addItems({QStringLiteral("Frame"), QStringLiteral("Paint, red"), QStringLiteral("Weld")});
    Show(false, false, true);
    Click(Popup.RadioButton(8));
    EXPECT_TRUE(Popup.ListBox()->isEnabled());
    const auto clickItem = [this](int row, Qt::KeyboardModifiers modifiers) {
        const QRect r = Popup.ListBox()->visualItemRect(Popup.ListBox()->item(row));
        QTest::mouseClick(Popup.ListBox()->viewport(), Qt::LeftButton, modifiers, r.center());
    };
    clickItem(0, {});
    clickItem(1, Qt::ControlModifier);
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkList);
    EXPECT_EQ(Filter.Mode, fmEqualTo);
    EXPECT_EQ(Filter.Value1, QStringLiteral("Frame,\"Paint, red\""));
}

TEST_F(FilterPopupTest, TextByValueAndCancel)
{
    Show(false, false, true);
    Click(Popup.RadioButton(0));
    EXPECT_TRUE(Popup.TextEdit()->isEnabled());
    Type(Popup.TextEdit(), QStringLiteral("*abc*"));
    Click(Popup.CancelButton());
    EXPECT_EQ(Deactivations, 1);
    EXPECT_EQ(Filter.Value1, QStringLiteral("old"));

    // Shown again, the earlier result does not count: another window
    // taking the focus only hides it.
    Show(false, false, true);
    EXPECT_EQ(Popup.ModalResult(), 0);
    Click(Popup.OkButton());
    EXPECT_EQ(Filter.Kind, fkText);
    EXPECT_EQ(Filter.Mode, fmTextMatch);
    EXPECT_EQ(Filter.Value1, QStringLiteral("*abc*"));
    Show(false, false, true);
    Click(Popup.RadioButton(2));
    EXPECT_EQ(Popup.ModalResult(), 0);
}

} // namespace
