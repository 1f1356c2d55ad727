// Completion as the user types, driven by key events on shown controls.
#include "components/AutocompletingEdit.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

struct TEditFixture
{
    TAutocompletingEdit Edit;
    int Changes = 0;
    TEditFixture(bool limit)
    {
        Edit.SetItems({QStringLiteral("Bern"), QStringLiteral("Berlin")});
        Edit.SetLimitToList(limit);
        Edit.OnChange = [this] { ++Changes; };
        Edit.show();
        Edit.setFocus();
        QApplication::processEvents();
    }
};

} // namespace

TEST(AutocompletingEditTest, TypingCompletesWithTheTailSelected)
{
    struct Case
    {
        bool limit;
        const char* keys;
        const char* text;
        const char* selected;
        int index;
    };
    const Case cases[] = {
        {false, "B", "Berlin", "erlin", 0}, {false, "Bern", "Bern", "", 1}, {false, "b", "b", "", -1},
        {true, "b", "", "", -1},            {true, "Bx", "", "", -1},       {false, "Bx", "Bx", "", 0}, // no match leaves the index alone
    };
    for (const Case& c : cases) {
        TEditFixture f(c.limit);
        QTest::keyClicks(&f.Edit, QString::fromLatin1(c.keys));
        EXPECT_EQ(f.Edit.text(), QString::fromLatin1(c.text)) << c.keys;
        EXPECT_EQ(f.Edit.selectedText(), QString::fromLatin1(c.selected)) << c.keys;
        EXPECT_EQ(f.Edit.ItemIndex(), c.index) << c.keys;
    }
}

TEST(AutocompletingEditTest, BackspaceInAListDeletesTheTailAndSelectsTheLastCharacter)
{
    TEditFixture f(true);
    QTest::keyClicks(&f.Edit, QStringLiteral("B"));
    ASSERT_EQ(f.Edit.text(), QStringLiteral("Berlin"));
    EXPECT_TRUE(f.Edit.AutoCompleted());
    QTest::keyClick(&f.Edit, Qt::Key_Backspace);
    EXPECT_EQ(f.Edit.text(), QStringLiteral("B"));
    EXPECT_EQ(f.Edit.selectedText(), QStringLiteral("B"));
}

TEST(AutocompletingEditTest, TextFromOutsideIsCheckedAgainstTheListAndLeavingFiresChange)
{
    TEditFixture f(true);
    f.Edit.SetText(QStringLiteral("Paris"));
    EXPECT_EQ(f.Edit.text(), QString());
    f.Edit.SetText(QStringLiteral("Bern"));
    EXPECT_EQ(f.Edit.text(), QStringLiteral("Bern"));

    TEditFixture g(false);
    QLineEdit other;
    other.show();
    QTest::keyClicks(&g.Edit, QStringLiteral("B"));
    const int before = g.Changes;
    ASSERT_TRUE(g.Edit.AutoCompleted());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&g.Edit, &out);
    EXPECT_EQ(g.Changes, before + 1);
    EXPECT_FALSE(g.Edit.AutoCompleted());
}

// A list given as its source is gathered once, when a key first asks for a
// completion, and completes as the same list given whole does.
TEST(AutocompletingEditTest, AListGivenAsItsSourceIsGatheredOnceWhenFirstNeeded)
{
    TAutocompletingEdit edit;
    int asked = 0;
    edit.SetItemsSource([&asked] {
        ++asked;
        return QStringList{QStringLiteral("Bern"), QStringLiteral("Berlin"), QStringLiteral("Aarau")};
    });
    edit.show();
    edit.setFocus();
    QApplication::processEvents();
    EXPECT_EQ(asked, 0) << "showing the field gathers nothing";
    QTest::keyClicks(&edit, QStringLiteral("B"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(edit.text(), QStringLiteral("Berlin"));
    EXPECT_EQ(edit.selectedText(), QStringLiteral("erlin"));
    EXPECT_EQ(edit.Items(), (QStringList{QStringLiteral("Aarau"), QStringLiteral("Berlin"), QStringLiteral("Bern")}));
    edit.AddItem(QStringLiteral("Basel"));
    EXPECT_EQ(edit.Items().indexOf(QStringLiteral("Basel")), 1);
    EXPECT_EQ(asked, 1);

    // A source replaced before it was needed is never asked; Clear drops it.
    int replaced = 0;
    edit.SetItemsSource([&replaced] { return QStringList{QString::number(++replaced)}; });
    edit.SetItems({QStringLiteral("Zug")});
    EXPECT_EQ(edit.Items(), QStringList{QStringLiteral("Zug")});
    edit.SetItemsSource([&replaced] { return QStringList{QString::number(++replaced)}; });
    edit.Clear();
    EXPECT_TRUE(edit.Items().isEmpty());
    EXPECT_EQ(replaced, 0);
}

// A field about to be typed into gathers its list, and checks its order,
// when control returns to the event loop: the first key then completes from
// it without asking the source. A list out of order is put in order by the
// first key that needs it; one replaced before the loop came back is never
// asked.
TEST(AutocompletingEditTest, AListGatheredWhenIdleCompletesTheFirstKeyInTheUsersOrder)
{
    struct TCase
    {
        const char* Name;
        QStringList Given;
    };
    const std::vector<TCase> cases = {
        {"in order", {QStringLiteral("Aarau"), QStringLiteral("Berlin"), QStringLiteral("Bern")}},
        {"out of order", {QStringLiteral("Bern"), QStringLiteral("Berlin"), QStringLiteral("Aarau")}},
    };
    for (const TCase& c : cases) {
        TAutocompletingEdit edit;
        int asked = 0;
        edit.SetItemsSource([&asked, &c] {
            ++asked;
            return c.Given;
        });
        edit.GatherItemsWhenIdle();
        edit.show();
        edit.setFocus();
        EXPECT_EQ(asked, 0) << c.Name << ": nothing gathered before the loop comes back";
        QApplication::processEvents();
        EXPECT_EQ(asked, 1) << c.Name;
        QTest::keyClicks(&edit, QStringLiteral("B"));
        EXPECT_EQ(asked, 1) << c.Name;
        EXPECT_EQ(edit.text(), QStringLiteral("Berlin")) << c.Name;
        EXPECT_EQ(edit.selectedText(), QStringLiteral("erlin")) << c.Name;
        EXPECT_EQ(edit.Items(),
                  (QStringList{QStringLiteral("Aarau"), QStringLiteral("Berlin"), QStringLiteral("Bern")}))
            << c.Name;
        edit.AddItem(QStringLiteral("Basel"));
        EXPECT_EQ(edit.Items().indexOf(QStringLiteral("Basel")), 1) << c.Name;
    }

    // Replaced before the loop came back: the old source is never asked.
    TAutocompletingEdit edit;
    int old = 0;
    edit.SetItemsSource([&old] {
        ++old;
        return QStringList{QStringLiteral("Old")};
    });
    edit.GatherItemsWhenIdle();
    edit.SetItems({QStringLiteral("Zug"), QStringLiteral("Aarau")});
    QApplication::processEvents();
    EXPECT_EQ(old, 0);
    EXPECT_EQ(edit.Items(), (QStringList{QStringLiteral("Aarau"), QStringLiteral("Zug")}));
}

TEST(CompletingComboBoxTest, CompletesCaseInsensitivelyButNeverAfterBackspace)
{
    TCompletingComboBox combo;
    combo.addItems({QStringLiteral("Holiday"), QStringLiteral("Illness")});
    combo.SetTextCompletion(true);
    combo.clearEditText();
    combo.show();
    combo.setFocus();
    // Keys reach the combo box, which hands them to its edit.
    QTest::keyClicks(&combo, QStringLiteral("ho"));
    EXPECT_EQ(combo.currentText(), QStringLiteral("Holiday"));
    EXPECT_EQ(combo.lineEdit()->selectedText(), QStringLiteral("liday"));
    QTest::keyClick(&combo, Qt::Key_Backspace);
    EXPECT_EQ(combo.lineEdit()->text(), QStringLiteral("Ho"));
}

// The list is kept in the user's locale order whatever order it comes in
// (in order already, backwards, mixed, texts the locale calls equal): as a
// stable sort of the same texts by that order orders them.
TEST(AutocompletingEditTest, ItemsAreKeptInLocaleOrderWhateverOrderTheyComeIn)
{
    const auto localeOrder = [](QStringList texts) {
        std::stable_sort(texts.begin(), texts.end(), [](const QString& a, const QString& b) {
            const int order = QString::localeAwareCompare(a, b);
            return (order != 0 ? order : QString::compare(a, b, Qt::CaseSensitive)) < 0;
        });
        return texts;
    };
    const QStringList lists[] = {
        {QStringLiteral("Aarau"), QStringLiteral("Basel"), QStringLiteral("Bern")},
        {QStringLiteral("Zug"), QStringLiteral("Bern"), QStringLiteral("Aarau")},
        {QStringLiteral("Bern"), QStringLiteral("Aarau"), QStringLiteral("Zug"), QStringLiteral("Basel")},
        {QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")},
        {QStringLiteral("Order 10"), QStringLiteral("Order 9"), QStringLiteral("Order 1")},
    };
    for (const QStringList& list : lists) {
        TAutocompletingEdit edit;
        edit.SetItems(list);
        EXPECT_EQ(edit.Items(), localeOrder(list)) << list.join(QLatin1Char(',')).toStdString();
        TAutocompletingEdit gathered;
        gathered.SetItemsSource([&list] { return list; });
        EXPECT_EQ(gathered.Items(), localeOrder(list)) << list.join(QLatin1Char(',')).toStdString();
    }
}

// The index of the items' texts answers what findText answers for an exact
// text, also after each way the items change (the editor shows a selection's
// resource in a list of thousands through it).
TEST(CompletingComboBoxTest, IndexOfTextAgreesWithFindTextAfterEveryChange)
{
    TCompletingComboBox combo;
    combo.addItems({QStringLiteral("Lathe"), QStringLiteral("Press"), QStringLiteral("lathe"), QStringLiteral("Press"),
                    QString()});
    const QStringList asked = {QStringLiteral("Lathe"), QStringLiteral("lathe"), QStringLiteral("Press"),
                               QStringLiteral("Saw"), QString(), QStringLiteral("Lat")};
    const auto agree = [&](const char* after) {
        for (const QString& text : asked)
            EXPECT_EQ(combo.IndexOfText(text), combo.findText(text, Qt::MatchExactly)) << after << ": " << qPrintable(text);
    };
    agree("filled");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"insertItem", [&] { combo.insertItem(0, QStringLiteral("Press")); }},
        {"removeItem", [&] { combo.removeItem(0); }},
        {"setItemText", [&] { combo.setItemText(1, QStringLiteral("Saw")); }},
        {"addItem", [&] { combo.addItem(QStringLiteral("Lat")); }},
        {"clear", [&] { combo.clear(); }},
        {"addItems", [&] { combo.addItems({QStringLiteral("Saw"), QStringLiteral("Lathe")}); }},
    };
    for (const auto& [name, change] : changes) {
        change();
        agree(name);
    }
}
