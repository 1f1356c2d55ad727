// The set-up commands on the main window, driven the way a user drives them:
// the menu item fills every dialog from the document and shows one; what the
// user does there reaches the document only through OK, as one undo step.
#include "AnsweredForm.h"
#include "SamplePlan.h"
#include "app/DialogEditTableColumn.h"
#include "app/DialogOrganizePositions.h"
#include "app/DialogSetupAbsentDays.h"
#include "app/DialogSetupPositions.h"
#include "app/DialogSetupTable.h"
#include "app/DialogDefineHoliday.h"
#include "common/ModalAnswer.h"
#include "common/TestSupport.h"
#include "document/CommaText.h"

#include <QAction>
#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using orvtest::AnswerWhenModal;

class SetupCommandsTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<orvapp::TAnsweredForm> Form;

    void SetUp() override
    {
        Form = std::make_unique<orvapp::TAnsweredForm>();
        Form->OpenDocument(orvapp::CopySample(Folder, QStringLiteral("plan.orv")));
        ASSERT_GT(Form->GetTableTotal(tbTable), 0);
    }

    QStringList ResourceCaptions() const
    {
        QStringList captions;
        const TCommaText items =
            TCommaText::CreateFromStrings(Form->GetColumnItems(tbTable, Form->ColumnOfRole(tbTable, TColumnRole::Position)));
        for (int i = 0; i < items.Count(); ++i)
            captions.append(items.GetSubSubItem(i, 0, 0));
        return captions;
    }

    // Every task's id with the resource caption of its position cell.
    QMap<int32_t, QString> PositionsOfTasks() const
    {
        QMap<int32_t, QString> positions;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData* entry) {
            positions.insert(entry->Id(), Form->GetRoleCellText(entry, TColumnRole::Position));
        });
        return positions;
    }

    QAction* SetupItem(const QString& caption) const
    {
        for (QAction* action : Form->SetupMenu()->actions())
            if (action->text() == caption)
                return action;
        return nullptr;
    }
};

TEST_F(SetupCommandsTest, TheSetupMenuOffersTheFiveCommands)
{
    for (const char* caption : {"Edit Table \"Tasks\"...", "Edit Table \"Days absent\"...", "Edit resources...",
                                "Group resources...", "Edit Holiday..."})
        EXPECT_NE(SetupItem(QString::fromUtf8(caption)), nullptr) << caption;
}

// Each command fills its dialog from the document before showing it; Cancel
// leaves the document as it was and records nothing.
TEST_F(SetupCommandsTest, EachCommandShowsItsDialogFilledAndCancelChangesNothing)
{
    struct Case
    {
        const char* Caption;
        std::function<void()> Expect;
    };
    const QStringList resources = ResourceCaptions();
    const Case cases[] = {
        {"Edit resources...",
         [&] {
             AnswerWhenModal<TSetupPositionsDialog>([&](TSetupPositionsDialog* d) {
                 EXPECT_EQ(d->ListView1->topLevelItemCount(), resources.size());
                 EXPECT_EQ(d->ListView1->topLevelItem(0)->text(0), resources.value(0));
                 d->Button4->click();
             });
         }},
        {"Group resources...",
         [&] {
             AnswerWhenModal<TOrganizePositionsDialog>([&](TOrganizePositionsDialog* d) {
                 EXPECT_EQ(d->ResourceNames(), resources);
                 EXPECT_EQ(d->PageCount(), Form->TabControl1()->count());
                 d->Button4->click();
             });
         }},
        {"Edit Table \"Days absent\"...",
         [&] {
             AnswerWhenModal<TSetupAbsentDaysDialog>([&](TSetupAbsentDaysDialog* d) {
                 EXPECT_FALSE(d->Lines().isEmpty());
                 d->Button2->click();
             });
         }},
        {"Edit Table \"Tasks\"...",
         [&] {
             AnswerWhenModal<TSetupTableDialog>([&](TSetupTableDialog* d) {
                 EXPECT_EQ(d->ListView1->topLevelItemCount(), Form->GetColumnCount(tbTable));
                 d->Button6->click();
             });
         }},
        {"Edit Holiday...",
         [&] {
             AnswerWhenModal<TDefineHolidayDialog>([&](TDefineHolidayDialog* d) {
                 EXPECT_EQ(d->HolidayCount(), int(Form->Holidays().size()));
                 d->Button2->click();
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Caption);
        QAction* item = SetupItem(QString::fromUtf8(c.Caption));
        ASSERT_NE(item, nullptr);
        Form->SetModified(false);
        const bool couldUndo = Form->UndoRedo().CanUndo();
        c.Expect();
        item->trigger();
        EXPECT_FALSE(Form->Modified());
        EXPECT_EQ(Form->UndoRedo().CanUndo(), couldUndo);
    }
}

// A resource renamed in its dialog is renamed in every entry; one Undo
// brings the whole state back.
TEST_F(SetupCommandsTest, ARenamedResourceReachesTheEntriesAndOneUndoRestores)
{
    const QStringList before = ResourceCaptions();
    const QMap<int32_t, QString> positions = PositionsOfTasks();
    ASSERT_TRUE(positions.values().contains(before.value(0)));
    AnswerWhenModal<TSetupPositionsDialog>([](TSetupPositionsDialog* d) {
        d->ListView1->setCurrentItem(d->ListView1->topLevelItem(0));
        QStringList lines = d->Memo1->toPlainText().split(u'\n');
        lines[0] = QStringLiteral("Renamed press");
        d->Memo1->setPlainText(lines.join(u'\n'));
        d->Button3->click();
    });
    Form->Arbeitspltzebearbeiten1Click();
    EXPECT_EQ(ResourceCaptions().value(0), QStringLiteral("Renamed press"));
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        const QString now = Form->GetRoleCellText(Form->FindEntryById(it.key()), TColumnRole::Position);
        EXPECT_EQ(now, it.value() == before.value(0) ? QStringLiteral("Renamed press") : it.value()) << it.key();
    }
    EXPECT_TRUE(Form->Modified());
    Form->ActionUndoExecute(nullptr);
    EXPECT_EQ(ResourceCaptions(), before);
    EXPECT_EQ(PositionsOfTasks(), positions);
}

// The "Smallest Time Unit" list opened with the mouse, with the window's
// flat menus in place: one line per unit, as the list itself draws them.
TEST_F(SetupCommandsTest, TheSmallestTimeUnitListOpensWithOneLineItems)
{
    QAction* item = SetupItem(QStringLiteral("Edit resources..."));
    ASSERT_NE(item, nullptr);
    int itemHeight = -1;
    int listHeight = -1;
    int count = 0;
    AnswerWhenModal<TSetupPositionsDialog>([&](TSetupPositionsDialog* d) {
        QComboBox* units = d->ComboBox1;
        QTest::mouseClick(units, Qt::LeftButton);
        if (QTest::qWaitFor([&] { return units->view()->isVisible(); })) {
            QTest::qWait(50);
            count = units->count();
            itemHeight = units->view()->visualRect(units->model()->index(0, 0)).height();
            listHeight = units->view()->parentWidget()->height();
            orvtest::SaveImage(d->grab().toImage(), QStringLiteral("setup-resources-dialog.png"));
            orvtest::SaveImage(units->view()->parentWidget()->grab().toImage(),
                               QStringLiteral("setup-resources-unit-list.png"));
            units->hidePopup();
        }
        d->Button4->click();
    });
    item->trigger();
    ASSERT_GE(count, 2);
    const int line = QFontMetrics(QApplication::font()).height();
    EXPECT_GE(itemHeight, line);
    EXPECT_LE(itemHeight, 2 * line);
    EXPECT_LE(listHeight, count * 2 * line + 12);
}

// The resource dialog shown from the column editor applies the resources at
// once; confirming the column dialog afterwards must not carry them over a
// second time (a second remap would move the entries of every later resource).
TEST_F(SetupCommandsTest, ResourcesEditedFromTheColumnDialogAreCarriedOverOnce)
{
    const QStringList before = ResourceCaptions();
    ASSERT_GE(before.size(), 3);
    const QMap<int32_t, QString> positions = PositionsOfTasks();
    bool columnEditorShown = false;
    AnswerWhenModal<TSetupTableDialog>([&](TSetupTableDialog* table) {
        // Select the Position column's row and open its editor.
        const QString name = table->Values().Labels[size_t(TColumnRole::Position)].Caption;
        for (int i = 0; i < table->ListView1->topLevelItemCount(); ++i)
            if (table->ListView1->topLevelItem(i)->text(0) == name)
                table->ListView1->setCurrentItem(table->ListView1->topLevelItem(i));
        AnswerWhenModal<TEditTableColumnDialog>([&](TEditTableColumnDialog* editor) {
            columnEditorShown = true;
            EXPECT_TRUE(editor->Button3->isVisibleTo(editor));
            AnswerWhenModal<TSetupPositionsDialog>([](TSetupPositionsDialog* positionsDialog) {
                positionsDialog->ListView1->setCurrentItem(positionsDialog->ListView1->topLevelItem(0));
                positionsDialog->SpeedButton2->click();
                positionsDialog->Button3->click();
            });
            editor->Button3->click();
            // Back in the column editor once the resources are applied.
            AnswerWhenModal<TEditTableColumnDialog>([](TEditTableColumnDialog* again) { again->Button2->click(); });
        });
        table->Button2->click();
        // Back in the column dialog: confirm it.
        AnswerWhenModal<TSetupTableDialog>([](TSetupTableDialog* again) { again->Button5->click(); });
    });
    Form->Tabellebearbeiten1Click();
    ASSERT_TRUE(columnEditorShown);
    EXPECT_EQ(ResourceCaptions(), before.mid(1));
    for (auto it = positions.begin(); it != positions.end(); ++it) {
        const QString now = Form->GetRoleCellText(Form->FindEntryById(it.key()), TColumnRole::Position);
        EXPECT_EQ(now, it.value() == before.value(0) ? QString() : it.value()) << it.key();
    }
}

} // namespace
