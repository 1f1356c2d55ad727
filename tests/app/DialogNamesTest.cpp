// Every dialog the program opens, read as a screen reader reads it: each
// field the focus can reach has a name, and no two captions of one dialog
// share a mnemonic letter. A dialog that gains an unnamed field fails here.
#include "AnsweredForm.h"
#include "app/DialogArchiv.h"
#include "app/DialogChart.h"
#include "app/DialogDefineHoliday.h"
#include "app/DialogEditTableColumn.h"
#include "app/DialogEditTime.h"
#include "app/DialogGoto.h"
#include "app/DialogHoliday.h"
#include "app/DialogMnemonics.h"
#include "app/DialogNewEntry.h"
#include "app/DialogOrganizePositions.h"
#include "app/DialogPrintList.h"
#include "app/DialogPrintPreview.h"
#include "app/DialogPrintTimeChart.h"
#include "app/DialogReorderEntries.h"
#include "app/DialogSaveGraphic.h"
#include "app/DialogSetupAbsentDays.h"
#include "app/DialogSetupPositions.h"
#include "app/DialogSetupTable.h"
#include "app/DialogStatistics.h"
#include "app/DialogUnArchiv.h"
#include "app/FormSplash.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QPrinter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>

namespace {

using orvapp::TAnsweredForm;

// What the dialogs are made with.
struct TMakers
{
    TMainForm& Form;
    QPrinter& Printer;
    TPrintPreviewDialog& Preview;
};

using TMake = std::function<std::unique_ptr<QWidget>(TMakers&)>;

struct TDialogCase
{
    const char* Name;
    TMake Make;
};

template <typename T>
TMake WithParent()
{
    return [](TMakers& m) { return std::make_unique<T>(&m.Form); };
}

template <typename T>
TMake OfForm()
{
    return [](TMakers& m) { return std::make_unique<T>(m.Form); };
}

template <typename T>
TMake OfFormAndPrinter()
{
    return [](TMakers& m) { return std::make_unique<T>(m.Form, m.Printer); };
}

template <typename T>
TMake OfPreview()
{
    return [](TMakers& m) { return std::make_unique<T>(m.Preview, &m.Form); };
}

const TDialogCase Dialogs[] = {
    {"Archive", OfForm<TArchivDialog>()},
    {"Utilization", WithParent<TChartDialog>()},
    {"DefineHoliday", WithParent<TDefineHolidayDialog>()},
    {"EditTableColumn", WithParent<TEditTableColumnDialog>()},
    {"EditTime", WithParent<TEditTimeDialog>()},
    {"Goto", WithParent<TGotoDialog>()},
    {"Holiday", OfForm<THolidayDialog>()},
    {"NewEntry", WithParent<TNewEntryDialog>()},
    {"OrganizePositions", WithParent<TOrganizePositionsDialog>()},
    {"PrintList", OfFormAndPrinter<TPrintListDialog>()},
    {"PrintPreview", OfPreview<TPrintPreviewForm>()},
    {"PrintPreviewFullScreen", OfPreview<TPrintPreviewFullScreenDialog>()},
    {"PrintTimeChart", OfFormAndPrinter<TPrintTimeChartDialog>()},
    {"ReorderEntries", WithParent<TReorderEntriesDialog>()},
    {"SaveGraphic", OfForm<TForm1>()},
    {"SetupAbsentDays", WithParent<TSetupAbsentDaysDialog>()},
    {"SetupPositions", WithParent<TSetupPositionsDialog>()},
    {"SetupTable", WithParent<TSetupTableDialog>()},
    {"Statistics", OfForm<TStatisticsDialog>()},
    {"UnArchive", WithParent<TUnArchivDialog>()},
    {"About", [](TMakers& m) -> std::unique_ptr<QWidget> { return std::make_unique<TSplashForm>(&m.Form); }},
};

// What a user can see of the dialog once it shows: hidden pages of a stack
// count, since a tab brings them forward; a widget hidden on purpose does not.
bool Reachable(const QWidget* widget, const QWidget* top)
{
    for (const QWidget* w = widget; w && w != top; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget*>(w->parentWidget()))
            return false;
    }
    return true;
}

// The widgets the focus can reach by Tab, each once (a combo box's own
// editor, a spin box's field, stand in for their owner).
std::vector<QWidget*> FocusableFields(QWidget* top)
{
    std::vector<QWidget*> fields;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isEnabled() || !Reachable(w, top) ||
            w->window() != top)
            continue;
        // A tab bar is read by its tabs' names.
        if (qobject_cast<QTabBar*>(w))
            continue;
        fields.push_back(w);
    }
    return fields;
}

QString NameOf(QWidget* widget)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

QString Describe(QWidget* widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(widget->metaObject()->className()),
                                           widget->objectName());
}

class DialogNamesTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    TAnsweredForm Form;
    QPrinter Printer{QPrinter::HighResolution};
    TPrintPreviewDialog Preview{Printer, &Form};
    TMakers Makers{Form, Printer, Preview};

    void SetUp() override
    {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Folder.filePath(QStringLiteral("out.pdf")));
        Form.ActionNewExecute(nullptr);
    }
};

TEST_F(DialogNamesTest, EveryFieldOfEveryDialogHasAName)
{
    for (const TDialogCase& dialog : Dialogs) {
        std::unique_ptr<QWidget> window = dialog.Make(Makers);
        EXPECT_FALSE(NameOf(window.get()).isEmpty()) << dialog.Name << ": the window has no name";
        const std::vector<QWidget*> fields = FocusableFields(window.get());
        for (QWidget* field : fields)
            EXPECT_FALSE(NameOf(field).isEmpty()) << dialog.Name << ": " << Describe(field).toStdString();
    }
}

// The mnemonic letter of a caption: the character after a single '&'.
QChar Mnemonic(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return QChar();
}

TEST_F(DialogNamesTest, EachDialogHasMnemonicsAndNoTwoCaptionsShareOne)
{
    for (const TDialogCase& dialog : Dialogs) {
        std::unique_ptr<QWidget> window = dialog.Make(Makers);
        std::map<QChar, QString> taken;
        int captions = 0;
        int withMnemonic = 0;
        QStringList without;
        const auto take = [&](const QString& text, QWidget* owner) {
            // A sign ("+", "-") has no letter to give; its name says what it does.
            if (!Reachable(owner, window.get()) || owner->window() != window.get() ||
                owner->property(CaptionFollowsData).toBool() ||
                std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); }))
                return;
            ++captions;
            const QChar letter = Mnemonic(text);
            if (letter.isNull()) {
                without.append(text);
                return;
            }
            ++withMnemonic;
            const auto [at, fresh] = taken.emplace(letter, text);
            EXPECT_TRUE(fresh) << dialog.Name << ": '" << QString(letter).toStdString() << "' in \""
                               << text.toStdString() << "\" and \"" << at->second.toStdString() << "\"";
        };
        for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
            take(button->text(), button);
        for (QLabel* label : window->findChildren<QLabel*>()) {
            if (label->buddy())
                take(label->text(), label);
        }
        for (QTabBar* tabs : window->findChildren<QTabBar*>()) {
            for (int i = 0; i < tabs->count(); ++i)
                take(tabs->tabText(i), tabs);
        }
        // Every caption that a user acts through carries its letter.
        EXPECT_EQ(withMnemonic, captions) << dialog.Name << ": " << without.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace
