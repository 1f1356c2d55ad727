// Long work over a large plan shows a progress window, and a person stops
// the work that may stop through that window, by its Cancel button or by
// Escape: a cancelled spreadsheet export leaves no workbook and opens
// nothing, a cancelled import leaves the document as it was. A save shows
// its progress too and runs to its end.
#include "ExportForm.h"
#include "LargePlan.h"
#include "MenuClicks.h"
#include "ProgressAtOnce.h"
#include "app/ProgressWindow.h"
#include "app/XlsxWriter.h"
#include "common/ModalAnswer.h"
#include "document/MemIniFile.h"

#include <QApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace orvapp;
using orvtest::AnswerWhenModal;

namespace {

enum class TStop
{
    CancelButton,
    Escape,
};

struct TStopCase
{
    const char* Name;
    const char* Command;
    TStop Stop;
};

class WorkProgressTest : public ::testing::TestWithParam<TStopCase>
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<TExportForm> Form;
    int Delay = TProgressWindow::ShowDelay();

    void SetUp() override
    {
        // The window shows at the work's first report, not half a second on.
        TProgressWindow::SetShowDelay(0);
        const QString plan = WritePlan(Folder, 3000);
        Form = std::make_unique<TExportForm>();
        Form->OpenCommandLineDocument({plan});
        ASSERT_EQ(Form->GetEntryCount(tbTable), 3000);
    }
    void TearDown() override
    {
        Form.reset();
        TProgressWindow::SetShowDelay(Delay);
    }

    void Trigger(const QString& caption)
    {
        QAction* item = MenuItem(Form->FileMenu(), caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        Form->UpdateCommandStates();
        ASSERT_TRUE(item->isEnabled()) << caption.toStdString();
        item->trigger();
    }
};

// Stops the work through its progress window as a person does; notes the
// label it showed.
void StopWhenShown(TStop stop, QString& label)
{
    AnswerWhenModal<QProgressDialog>([stop, &label](QProgressDialog* progress) {
        label = progress->labelText();
        progress->grab().save(QStringLiteral("/tmp/orv-work-progress.png"));
        if (stop == TStop::Escape) {
            QTest::keyClick(progress, Qt::Key_Escape);
        } else {
            QPushButton* cancel = progress->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        }
    });
}

} // namespace

TEST_P(WorkProgressTest, StoppingTheWorkLeavesEverythingAsItWas)
{
    const TStopCase& stop = GetParam();
    const QString command = QString::fromLatin1(stop.Command);
    const int entries = Form->GetEntryCount(tbTable);
    if (command.startsWith(QStringLiteral("Spreadsheet Import"))) {
        TWorkbookSheet tasks{QStringLiteral("Orv Table"), {}};
        tasks.Rows.emplace_back(QStringList{QStringLiteral("Resource")});
        for (int i = 0; i < 5000; ++i)
            tasks.Rows.emplace_back(QStringList{QStringLiteral("Resource %1").arg(i % 10)});
        Form->OpenFileAnswer = Folder.filePath(QStringLiteral("tasks.xlsx"));
        WriteWorkbook(Form->OpenFileAnswer, {tasks});
    }
    QString label;
    StopWhenShown(stop.Stop, label);
    Trigger(command);
    EXPECT_EQ(label, command) << "the progress window showed, named after the command";
    EXPECT_EQ(Form->GetEntryCount(tbTable), entries);
    EXPECT_FALSE(Form->Modified());
    EXPECT_FALSE(Form->UndoRedo().CanUndo());
    EXPECT_EQ(Form->Messages, QStringList()) << "nothing asked, nothing reported";
    EXPECT_TRUE(Form->OpenedUrls.isEmpty()) << "no workbook opened";
    EXPECT_TRUE(Form->LastExportFileName().isEmpty()) << "no workbook written";
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) << "the window goes with the work";
}

INSTANTIATE_TEST_SUITE_P(Stops, WorkProgressTest,
                         ::testing::Values(TStopCase{"ExportByCancel", "Spreadsheet Export", TStop::CancelButton},
                                           TStopCase{"ExportByEscape", "Spreadsheet Export", TStop::Escape},
                                           TStopCase{"ImportByCancel", "Spreadsheet Import...", TStop::CancelButton},
                                           TStopCase{"ImportByEscape", "Spreadsheet Import...", TStop::Escape}),
                         [](const ::testing::TestParamInfo<TStopCase>& info) { return std::string(info.param.Name); });

// A save shows its progress without a Cancel button and writes the whole
// plan.
TEST(SaveProgressTest, ASaveShowsItsProgressAndRunsToItsEnd)
{
    const TProgressAtOnce atOnce;
    const QTemporaryDir folder;
    const QString plan = WritePlan(folder, 20000);
    TExportForm form;
    form.OpenCommandLineDocument({plan});
    form.SetModified(true);
    bool shown = false;
    bool withButton = true;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible()) {
                shown = true;
                withButton =
                    widget->findChild<QPushButton*>() != nullptr && widget->findChild<QPushButton*>()->isVisible();
            }
        }
    });
    look.start(1);
    QAction* save = MenuItem(form.FileMenu(), QStringLiteral("&Save"));
    ASSERT_NE(save, nullptr);
    form.UpdateCommandStates();
    save->trigger();
    look.stop();
    EXPECT_TRUE(shown);
    EXPECT_FALSE(withButton);
    EXPECT_FALSE(form.Modified());
    const TMemIniFile saved(plan);
    EXPECT_EQ(saved.ReadInteger(QStringLiteral("tbTable"), QStringLiteral("RowCount"), 0), 20000);
}
