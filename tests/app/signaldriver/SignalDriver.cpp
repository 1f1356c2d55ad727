// The program as it runs, with a person's gestures played into it: the
// gesture named by ORV_DRIVER_SCENARIO starts once the window shows, and
// "reached" goes to standard output once the program is in the state the
// scenario leads to (a modal dialog open, or the progress window of long
// work showing). The test then sends its signal.
#include "app/DialogPrintList.h"
#include "app/DialogSaveGraphic.h"
#include "app/DialogSetupTable.h"
#include "app/MainForm.h"
#include "app/ProgramMain.h"
#include "app/ProgressWindow.h"
#include "components/AutocompletingEdit.h"
#include "document/MessageBox.h"
#include "views/FilterPopup.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace {

QAction* ActionOf(TMainForm& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    std::fprintf(stderr, "no command %s\n", qPrintable(text));
    return nullptr;
}

// Runs `answer` on the modal dialog of type T once it is the active modal window.
template <typename T> void AnswerWhenModal(std::function<void(T*)> answer)
{
    QTimer::singleShot(5, qApp, [answer] {
        if (auto* dialog = dynamic_cast<T*>(QApplication::activeModalWidget()))
            answer(dialog);
        else
            AnswerWhenModal<T>(answer);
    });
}

bool ProgressShows()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog*>(widget) && widget->isVisible())
            return true;
    }
    return false;
}

// Tells the test once, when `reached` first holds; looked at from every
// event loop the program runs, nested ones included.
void ReportWhen(std::function<bool()> reached)
{
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, [look, reached] {
        if (!reached())
            return;
        look->stop();
        std::fputs("reached\n", stdout);
        std::fflush(stdout);
    });
    look->start(5);
}

// Triggers the command once its update rule, run when the loop goes idle,
// has enabled it.
void Trigger(TMainForm& window, const QString& command)
{
    QTimer::singleShot(10, &window, [&window, command] {
        QAction* action = ActionOf(window, command);
        if (!action)
            return;
        if (action->isEnabled())
            action->trigger();
        else
            Trigger(window, command);
    });
}

// As Trigger, telling "reached" just before: the test's signal comes while
// the command runs.
void TriggerReached(TMainForm& window, const QString& command)
{
    QTimer::singleShot(10, &window, [&window, command] {
        QAction* action = ActionOf(window, command);
        if (!action)
            return;
        if (!action->isEnabled()) {
            TriggerReached(window, command);
            return;
        }
        std::fputs("reached\n", stdout);
        std::fflush(stdout);
        action->trigger();
    });
}

// Runs `then` once every task of the plan has its row in the chart.
void WhenSettled(TMainForm& window, std::function<void()> then)
{
    QTimer::singleShot(10, &window, [&window, then] {
        if (window.GetGroupEntryCount(tbTable) == window.GetTableTotal(tbTable) && window.GetTableTotal(tbTable) > 0)
            then();
        else
            WhenSettled(window, then);
    });
}

// Runs the commands one after another, each once its update rule enables it;
// false when one is missing or stays disabled.
bool Run(TMainForm& window, std::initializer_list<const char*> commands)
{
    for (const char* command : commands) {
        window.UpdateCommandStates();
        QAction* action = ActionOf(window, QString::fromLatin1(command));
        if (!action || !action->isEnabled()) {
            std::fprintf(stderr, "command %s cannot run\n", command);
            return false;
        }
        action->trigger();
    }
    return true;
}

// Tells how long the command took, on a line "<command> <milliseconds>".
bool RunTimed(TMainForm& window, const char* command)
{
    QElapsedTimer timer;
    timer.start();
    if (!Run(window, {command}))
        return false;
    std::printf("%s %lld\n", command, timer.elapsed());
    std::fflush(stdout);
    return true;
}

// A bulk change, then the step undone and redone whole, each timed: the
// yardstick of the replay that follows, which the test ends by its signal
// once it hears "reached". The change is every task selected and deleted in
// one step, or for "undo-setup" the table's setup confirmed (a step that
// keeps the whole document). "undo" undoes the deletion of the modified
// plan; "undo-saved" does so once the plan without its tasks is saved.
void PlayReplay(TMainForm& window, const QByteArray& scenario)
{
    WhenSettled(window, [&window, scenario] {
        if (scenario == "undo-setup") {
            AnswerWhenModal<TSetupTableDialog>([](TSetupTableDialog* dialog) { dialog->Button5->click(); });
            if (!Run(window, {"Edit Table \"Tasks\"..."}) || !window.Modified())
                return;
        } else {
            window.TreeOfTable(tbTable)->setFocus();
            AnswerWhenModal<TMessageForm>([](TMessageForm* question) { question->Buttons.front()->click(); });
            if (!Run(window, {"Select all", "Delete Selected Tasks"}) || window.GetEntryCount(tbTable) != 0)
                return;
        }
        if (!RunTimed(window, "Undo") || !RunTimed(window, "Redo"))
            return;
        if (scenario == "undo-saved" && !Run(window, {"&Save"}))
            return;
        std::fputs("reached\n", stdout);
        std::fflush(stdout);
        Run(window, {"Undo"});
    });
}

// Picks `file` in the next file dialog, and answers the question whether to
// clear the tables first with Yes, calling `answered` then.
void AnswerImport(const QString& file, std::function<void()> answered)
{
    AnswerWhenModal<QFileDialog>([file](QFileDialog* dialog) {
        dialog->selectFile(file);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    AnswerWhenModal<TMessageForm>([answered](TMessageForm* question) {
        answered();
        question->Buttons.front()->click();
    });
}

// The workbook has no sheet of absences, which every import then tells:
// acknowledged whenever it shows. A timer that keeps running, since the
// import's rows are applied with nothing else running, its timers included.
void AcknowledgeMissingSheets()
{
    auto* look = new QTimer(qApp);
    QObject::connect(look, &QTimer::timeout, [] {
        auto* box = dynamic_cast<TMessageForm*>(QApplication::activeModalWidget());
        if (box && box->Message && box->Message->text().contains(QStringLiteral("not found")))
            box->Buttons.front()->click();
    });
    look->start(5);
}

// A workbook imported over the plan, its tables cleared first; the part
// after the question (clearing and applying the rows) is timed on a line
// "Apply <milliseconds>", the yardstick. Then the import is undone, and
// made again: "reached" goes out as its question is answered, and the test
// ends the program by its signal while the rows are applied.
void PlayImport(TMainForm& window, const QString& file)
{
    AcknowledgeMissingSheets();
    WhenSettled(window, [&window, file] {
        static QElapsedTimer applying;
        AnswerImport(file, [] { applying.start(); });
        if (!Run(window, {"Spreadsheet Import..."}) || !applying.isValid())
            return;
        std::printf("Apply %lld\n", applying.elapsed());
        std::fflush(stdout);
        if (!Run(window, {"Undo"}))
            return;
        AnswerImport(file, [] {
            std::fputs("reached\n", stdout);
            std::fflush(stdout);
        });
        Run(window, {"Spreadsheet Import..."});
    });
}

// The per-resource overlap solver over the plan, whose resources have one
// row each: its first question, whether to add a row, is answered Yes to
// All, and "reached" goes out with the answer; the test ends the program by
// its signal while the solver adds rows and moves tasks into them. The
// push-later solver ("solve-push") is triggered right after "reached".
void PlaySolver(TMainForm& window)
{
    WhenSettled(window, [&window] {
        AnswerWhenModal<TMessageForm>([](TMessageForm* question) {
            for (QPushButton* button : question->Buttons) {
                if (button->objectName() == QLatin1String("YesToAll")) {
                    std::fputs("reached\n", stdout);
                    std::fflush(stdout);
                    button->click();
                }
            }
        });
        Trigger(window, QStringLiteral("Solve Interleaving in each resource"));
    });
}

// --- A filter over a big plan -----------------------------------------------------------------------------

// The order column's text filter set in its popup as a person does it: the
// popup opened from the column's command, the text choice checked, the text
// typed in and Enter pressed.
void ChooseOrderFilter(TMainForm& window, const QString& text)
{
    window.FilterColumnCommand(window.ColumnOfRole(tbTable, TColumnRole::TextCenterMiddle));
    TFilterPopup* popup = window.FilterPopup();
    if (!popup) {
        std::fputs("no filter popup\n", stderr);
        return;
    }
    popup->RadioButton(0)->setChecked(true);
    popup->RadioButtonClick();
    popup->TextEdit()->setText(text);
    popup->TextEdit()->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(popup->TextEdit(), &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(popup->TextEdit(), &release);
}

// Runs `then` once the filters have been applied to every row.
void WhenFiltered(TMainForm& window, std::function<void()> then)
{
    QTimer::singleShot(5, &window, [&window, then] {
        if (window.FilterPending())
            WhenFiltered(window, then);
        else
            then();
    });
}

// A text filter on the order column set once the plan has settled; its rows
// are filtered from the event loop. "filter" tells "reached" at once, while
// they are filtered, and the test ends the program by its signal. For
// "filter-whole" the filter runs to its end, timed from the Enter on, on a
// line "Filter <milliseconds>" (the yardstick), and "reached" goes out then.
// Either way the rows hidden when the program quits go to `file`.
void PlayFilter(TMainForm& window, bool whole, const QString& file)
{
    // How many rows the filter had hidden when the program ended, written
    // to the scenario's file as it quits.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &window, [&window, file] {
        int hidden = 0;
        window.ForEachEntry(tbTable, esFiltered, [&hidden](TEntryData*) { ++hidden; });
        QFile out(file);
        if (out.open(QIODevice::WriteOnly))
            out.write(QByteArray::number(hidden));
    });
    WhenSettled(window, [&window, whole] {
        ChooseOrderFilter(window, QStringLiteral("*1*"));
        if (!window.FilterPending()) {
            std::fputs("the filter was done at once\n", stderr);
            return;
        }
        if (!whole) {
            std::fputs("reached\n", stdout);
            std::fflush(stdout);
            return;
        }
        static QElapsedTimer filtering;
        filtering.start();
        WhenFiltered(window, [] {
            std::printf("Filter %lld\nreached\n", filtering.elapsed());
            std::fflush(stdout);
        });
    });
}

void Play(TMainForm& window)
{
    // The progress of long work shows at once: the work is surely still
    // under way when the test hears of it.
    TProgressWindow::SetShowDelay(0);
    const QByteArray scenario = qgetenv("ORV_DRIVER_SCENARIO");
    const QString file = QString::fromLocal8Bit(qgetenv("ORV_DRIVER_FILE"));
    QString command;
    if (scenario == "dialog") {
        command = QStringLiteral("Print Tab&le....");
        ReportWhen([] { return QApplication::activeModalWidget() != nullptr; });
    } else if (scenario == "save") {
        // A change to keep: the save writes it.
        window.SetModified(true);
        command = QStringLiteral("&Save");
        ReportWhen(ProgressShows);
    } else if (scenario == "export") {
        command = QStringLiteral("Spreadsheet Export");
        ReportWhen(ProgressShows);
    } else if (scenario == "import") {
        AnswerWhenModal<QFileDialog>([file](QFileDialog* dialog) {
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        command = QStringLiteral("Spreadsheet Import...");
        ReportWhen(ProgressShows);
    } else if (scenario == "print") {
        // The table's pages are laid out with their progress showing.
        AnswerWhenModal<TPrintListDialog>([](TPrintListDialog* dialog) { dialog->ButtonOK->click(); });
        command = QStringLiteral("Print Tab&le....");
        ReportWhen(ProgressShows);
        // The tasks take their rows once the plan has settled after its
        // opening; the table is printed with all of them in it.
        WhenSettled(window, [&window, command] { Trigger(window, command); });
        return;
    } else if (scenario == "picture") {
        // The picture's file is named; its settings dialog shows the chart.
        AnswerWhenModal<QFileDialog>([file](QFileDialog* dialog) {
            dialog->selectFile(file);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        command = QStringLiteral("Save Graphics...");
        ReportWhen([] { return dynamic_cast<TForm1*>(QApplication::activeModalWidget()) != nullptr; });
    } else if (scenario == "import-apply") {
        PlayImport(window, file);
        return;
    } else if (scenario == "solve-resources") {
        PlaySolver(window);
        return;
    } else if (scenario == "solve-push") {
        WhenSettled(window, [&window] { TriggerReached(window, QStringLiteral("Solve Interleaving")); });
        return;
    } else if (scenario == "filter" || scenario == "filter-whole") {
        PlayFilter(window, scenario == "filter-whole", file);
        return;
    } else if (scenario == "undo" || scenario == "undo-saved" || scenario == "undo-setup") {
        PlayReplay(window, scenario);
        return;
    } else {
        std::fprintf(stderr, "unknown scenario %s\n", scenario.constData());
        return;
    }
    Trigger(window, command);
}

} // namespace

int main(int argc, char** argv)
{
    return RunProgram(argc, argv, Play);
}
