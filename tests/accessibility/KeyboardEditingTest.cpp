// The sample plan worked with the keyboard alone: deleting rows, typing a
// date into the editor, walking the window with Tab and the multi-line
// fields of the dialogs.
#include "app/AnsweredForm.h"
#include "app/SamplePlan.h"
#include "app/DialogEditTableColumn.h"
#include "app/DialogHoliday.h"
#include "app/DialogSetupAbsentDays.h"
#include "app/DialogSetupPositions.h"
#include "app/DialogStatistics.h"
#include "app/MainForm.h"
#include "components/FontComboBox.h"
#include "common/EventLoop.h"
#include "common/TestSupport.h"
#include "document/DateRoutines.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>

using orvtest::RunLoopUntil;

namespace {

class KeyboardEditingTest : public ::testing::Test
{
protected:
    QTemporaryDir Folder;
    std::unique_ptr<orvapp::TAnsweredForm> Form;

    void SetUp() override
    {
        ASSERT_TRUE(Folder.isValid());
        Form = std::make_unique<orvapp::TAnsweredForm>();
        Form->HookIdleWork();
        Form->OpenCommandLineDocument({orvapp::CopySample(Folder, QStringLiteral("workshop.orv"))});
        Form->resize(1200, 760);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::setActiveWindow(Form.get());
        ASSERT_TRUE(RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 5000));
    }

    TDocumentGridTree* Tasks() const { return Form->TreeOfTable(tbTable); }

    int TaskCount() const
    {
        int count = 0;
        Form->ForEachEntry(tbTable, esAll, [&](TEntryData*) { ++count; });
        return count;
    }

    TEntryData* SelectedTask() const
    {
        TEntryData* found = nullptr;
        Form->ForEachEntry(tbTable, esSelected, [&](TEntryData* entry) { found = found ? found : entry; });
        return found;
    }

    // The table takes the keys, as after a click on it.
    void FocusTasks()
    {
        Tasks()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == Tasks(); }, 2000));
    }

    void WaitForEditor(bool shown)
    {
        ASSERT_TRUE(RunLoopUntil([&] { return Form->EditorPanel()->isVisible() == shown; }, 3000));
    }

    // The first plain text column: its editor control takes free typing.
    int TextColumn() const
    {
        for (int c = 0; c < Form->GetColumnCount(tbTable); ++c) {
            if (Form->GetColumnType(tbTable, c) == TColumnType::Text)
                return c;
        }
        return -1;
    }

    // Deletes the selection with the Delete key and confirms.
    void DeleteWithKeys()
    {
        // The question is answered OK, as Enter on its default button does.
        Form->Messages.clear();
        Form->Answers = {mrOk};
        QTest::keyClick(Tasks(), Qt::Key_Delete);
        EXPECT_EQ(Form->Messages.size(), 1);
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(KeyboardEditingTest, AfterADeleteTheEditorShowsTheRowThatTakesTheSelection)
{
    const int text = TextColumn();
    ASSERT_GE(text, 0);
    FocusTasks();
    QTest::keyClick(Tasks(), Qt::Key_End);
    WaitForEditor(true);
    const int before = TaskCount();
    const TEntryData* deleted = SelectedTask();
    ASSERT_NE(deleted, nullptr);
    const int32_t deletedId = deleted->Id();

    DeleteWithKeys();
    ASSERT_EQ(TaskCount(), before - 1);

    // The row now last took the selection and the focus; the editor shows it.
    TEntryData* successor = SelectedTask();
    ASSERT_NE(successor, nullptr);
    EXPECT_NE(successor->Id(), deletedId);
    EXPECT_EQ(Tasks()->SelectedCount(), 1u);
    EXPECT_EQ(Tasks()->FocusedNode(), successor->Node());
    EXPECT_EQ(QApplication::focusWidget(), Tasks());
    auto* edit = qobject_cast<QLineEdit*>(Form->EditorControl(QStringLiteral("__edit"), text));
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), Form->GetCellText(successor, text));

    // What is typed into the editor lands in that row.
    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 2000));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("typed after delete"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Form->GetCellText(successor, text), QStringLiteral("typed after delete"));

    // With every row gone the editor hides at once and holds no values.
    FocusTasks();
    QTest::keyClick(Tasks(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(int(Tasks()->SelectedCount()), before - 1);
    DeleteWithKeys();
    ASSERT_EQ(TaskCount(), 0);
    EXPECT_FALSE(Form->EditorPanel()->isVisible());
    edit = qobject_cast<QLineEdit*>(Form->EditorControl(QStringLiteral("__edit"), text));
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(KeyboardEditingTest, ADateTypedIntoTheEditorIsAppliedOnceWhenComplete)
{
    const int start = Form->ColumnOfRole(tbTable, TColumnRole::Start);
    ASSERT_GE(start, 0);
    FocusTasks();
    QTest::keyClick(Tasks(), Qt::Key_Home);
    WaitForEditor(true);
    TEntryData* task = SelectedTask();
    ASSERT_NE(task, nullptr);
    const QString original = Form->GetCellText(task, start);
    auto* edit = qobject_cast<QLineEdit*>(Form->EditorControl(QStringLiteral("__date"), start));
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->text(), original);

    edit->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 2000));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClick(edit, Qt::Key_Home, Qt::ShiftModifier);
    // Half typed, the field's text is no date of the plan's yet.
    for (const QChar key : QStringLiteral("9 Dec 2026")) {
        QTest::keyClick(edit, key.toLatin1());
        ASSERT_EQ(Form->GetCellText(task, start), original) << "after " << edit->text().toStdString();
    }
    // Ctrl+Z in the field takes back the typing, not an edit of the plan.
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->GetCellText(task, start), original);
    EXPECT_NE(edit->text(), QStringLiteral("9 Dec 2026"));
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("9 Dec 2026"));
    QTest::keyClick(edit, Qt::Key_Return);
    const QDate typed = QDate(1899, 12, 30).addDays(qint64(Form->CellTextToDateTime(Form->GetCellText(task, start))));
    EXPECT_EQ(typed, QDate(2026, 12, 9));

    // The whole edit is one step back.
    FocusTasks();
    QTest::keyClick(Tasks(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Form->GetCellText(task, start), original);
    EXPECT_EQ(edit->text(), original);
}

TEST_F(KeyboardEditingTest, TabNeverStopsOnAHiddenPage)
{
    TDocumentGridTree* absent = Form->TreeOfTable(tbExclude);
    ASSERT_EQ(Form->GetActiveTable(), tbTable);
    EXPECT_FALSE(absent->isVisible()) << absent->parentWidget()->metaObject()->className() << " "
                                      << absent->parentWidget()->objectName().toStdString() << " hidden "
                                      << absent->isHidden() << " tasks parent "
                                      << Tasks()->parentWidget()->metaObject()->className();
    FocusTasks();
    QWidget* first = QApplication::focusWidget();
    bool reachedTasks = false;
    for (int step = 0; step < 80; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_NE(focused, absent) << "step " << step;
        EXPECT_TRUE(focused->isVisible()) << focused->metaObject()->className() << " "
                                          << focused->objectName().toStdString();
        if (focused == first) {
            reachedTasks = true;
            break;
        }
    }
    EXPECT_TRUE(reachedTasks);
}

TEST_F(KeyboardEditingTest, TabLeavesEveryMultiLineFieldOfTheDialogs)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const Case cases[] = {
        {"absence reasons", [] { return std::make_unique<TSetupAbsentDaysDialog>(); }},
        {"column items", [] { return std::make_unique<TEditTableColumnDialog>(); }},
        {"resources", [] { return std::make_unique<TSetupPositionsDialog>(); }},
        {"holidays", [this] { return std::make_unique<THolidayDialog>(*Form); }},
        {"statistics", [this] { return std::make_unique<TStatisticsDialog>(*Form); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> dialog = c.make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        QApplication::setActiveWindow(dialog.get());
        const QList<QPlainTextEdit*> fields = dialog->findChildren<QPlainTextEdit*>();
        ASSERT_FALSE(fields.isEmpty());
        for (QPlainTextEdit* field : fields) {
            if (!field->isVisible() || !field->isEnabled())
                continue;
            field->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; }, 2000));
            const QString before = field->toPlainText();
            QTest::keyClick(field, Qt::Key_Tab);
            EXPECT_EQ(field->toPlainText(), before);
            EXPECT_FALSE(field->toPlainText().contains(u'\t'));
            EXPECT_NE(QApplication::focusWidget(), field);
        }
    }
}

TEST_F(KeyboardEditingTest, EveryToolBarControlIsNamedAndItsBoxesTakeTheKeyboard)
{
    QToolBar* bar = Form->ToolBar1();
    ASSERT_NE(bar, nullptr);
    int controls = 0;
    for (QWidget* control : bar->findChildren<QWidget*>()) {
        const bool box = qobject_cast<QComboBox*>(control) || qobject_cast<QLineEdit*>(control);
        if (!control->isVisible() || !(box || qobject_cast<QAbstractButton*>(control)))
            continue;
        // The line edit inside an editable box is read as the box.
        if (qobject_cast<QLineEdit*>(control) && qobject_cast<QComboBox*>(control->parentWidget()))
            continue;
        ++controls;
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty())
            << control->metaObject()->className() << " " << control->objectName().toStdString();
        if (box) {
            EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus) << control->objectName().toStdString();
        }
    }
    EXPECT_GE(controls, 6);
}

namespace {

// The window as it opens the sample under the application's font and colours.
struct OpenedUnder
{
    QTemporaryDir Folder;
    std::unique_ptr<TMainForm> Form;

    OpenedUnder()
    {
        Form = std::make_unique<TMainForm>();
        Form->HookIdleWork();
        Form->OpenCommandLineDocument({orvapp::CopySample(Folder, QStringLiteral("workshop.orv"))});
        Form->resize(1200, 760);
        Form->show();
        Ready = QTest::qWaitForWindowExposed(Form.get()) &&
                RunLoopUntil([&] { return orvtest::IdleWorkDone(*Form); }, 5000);
        Form->TreeOfTable(tbTable)->setFocus();
        QTest::keyClick(Form->TreeOfTable(tbTable), Qt::Key_Home);
        Ready = Ready && RunLoopUntil([&] { return Form->EditorPanel()->isVisible(); }, 3000);
    }

    bool Ready = false;

    QLabel* Caption(const QString& text) const
    {
        for (QLabel* label : Form->EditorPanel()->findChildren<QLabel*>()) {
            if (label->text().trimmed() == text)
                return label;
        }
        return nullptr;
    }
};

} // namespace

// A larger font and desktop colours of high contrast: the editor grows with
// the font, and its captions stay readable on their shapes.
TEST(LargeTextAndContrast, TheEditorGrowsWithTheFontAndItsCaptionsStayReadable)
{
    const QFont font = QApplication::font();
    const QPalette palette = QApplication::palette();
    int normalRow = 0;
    {
        OpenedUnder normal;
        ASSERT_TRUE(normal.Ready);
        normalRow = normal.Form->EditorRowHeight();
        orvtest::SaveImage(normal.Form->grab().toImage(), QStringLiteral("window-normal.png"));
    }
    QFont large = font;
    large.setPointSize(16);
    QApplication::setFont(large);
    QPalette contrast;
    contrast.setColor(QPalette::Window, Qt::black);
    contrast.setColor(QPalette::WindowText, Qt::white);
    contrast.setColor(QPalette::Base, Qt::black);
    contrast.setColor(QPalette::Text, Qt::white);
    contrast.setColor(QPalette::Button, Qt::black);
    contrast.setColor(QPalette::ButtonText, Qt::white);
    contrast.setColor(QPalette::Highlight, Qt::yellow);
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    QApplication::setPalette(contrast);
    {
        OpenedUnder shown;
        ASSERT_TRUE(shown.Ready);
        orvtest::SaveImage(shown.Form->grab().toImage(), QStringLiteral("window-large-contrast.png"));
        EXPECT_GT(shown.Form->EditorRowHeight(), normalRow);
        QLabel* caption = shown.Caption(QStringLiteral("Start"));
        ASSERT_NE(caption, nullptr);
        // Dark text on the caption's light shape, not the palette's white.
        EXPECT_LT(caption->palette().color(QPalette::WindowText).lightness(), 100);
        // The field's value in dark text on its white state colour.
        auto* start = qobject_cast<QLineEdit*>(shown.Form->EditorControl(
            QStringLiteral("__date"), shown.Form->ColumnOfRole(tbTable, TColumnRole::Start)));
        ASSERT_NE(start, nullptr);
        EXPECT_FALSE(start->text().isEmpty());
        EXPECT_LT(start->palette().color(QPalette::Text).lightness(), 100);
        orvtest::SaveImage(shown.Form->EditorPanel()->grab().toImage(), QStringLiteral("editor-large-contrast.png"));
    }
    QApplication::setFont(font);
    QApplication::setPalette(palette);
}

namespace {

// What grows with the text: the tables' rows and header, the chart's text
// and rows, the tool bar's boxes.
struct TTextSizes
{
    int TaskRow = 0;
    int FirstTaskRow = 0;
    int TaskLine = 0;
    int Header = 0;
    int ChartFont = 0;
    int ChartRow = 0;
    int FontNameBox = 0;
    int FontSizeBox = 0;
    int FontSizeText = 0;
    int SearchBox = 0;
    int Editor = 0;
};

TTextSizes SizesOf(TMainForm& form)
{
    TTextSizes sizes;
    TDocumentGridTree* tasks = form.TreeOfTable(tbTable);
    sizes.TaskRow = tasks->DefaultNodeHeight();
    sizes.FirstTaskRow = tasks->GetFirst() ? tasks->NodeHeight(tasks->GetFirst()) : 0;
    sizes.TaskLine = QFontMetrics(tasks->font()).height();
    sizes.Header = tasks->Header()->Height();
    sizes.ChartFont = form.ChartFontSize(0, 0);
    sizes.ChartRow = form.RowHeight(0);
    sizes.FontNameBox = form.FontNameComboBox()->width();
    sizes.FontSizeBox = form.FontSizeComboBox()->width();
    sizes.FontSizeText = QFontMetrics(form.FontSizeComboBox()->font()).horizontalAdvance(QStringLiteral("72"));
    if (auto* search = form.findChild<QLineEdit*>(QStringLiteral("Edit2")))
        sizes.SearchBox = search->width();
    sizes.Editor = form.EditorPanel()->width();
    return sizes;
}

// How many of the image's pixels stand out from its commonest colour (the
// ground) by at least `lightness`: the ink of a text drawn on it.
int InkAgainstGround(const QImage& image, int lightness)
{
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb ground = 0;
    int most = 0;
    for (const auto& [colour, count] : counts) {
        if (count > most) {
            most = count;
            ground = colour;
        }
    }
    const int groundLightness = QColor(ground).lightness();
    int ink = 0;
    for (const auto& [colour, count] : counts) {
        if (std::abs(QColor(colour).lightness() - groundLightness) >= lightness)
            ink += count;
    }
    return ink;
}

QPalette HighContrast()
{
    QPalette contrast;
    for (const auto role : {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::AlternateBase})
        contrast.setColor(role, Qt::black);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::BrightText})
        contrast.setColor(role, Qt::white);
    contrast.setColor(QPalette::Highlight, Qt::yellow);
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    return contrast;
}

} // namespace

// A larger application font, no scaling: the rows of the tables, their
// header, the chart's text and rows and the tool bar's boxes grow with it,
// and nothing shrinks.
TEST(LargeTextAndContrast, TheTablesTheChartAndTheToolBarGrowWithTheFont)
{
    const QFont font = QApplication::font();
    TTextSizes normal;
    {
        OpenedUnder shown;
        ASSERT_TRUE(shown.Ready);
        normal = SizesOf(*shown.Form);
    }
    // At the font the window was drawn for, the sizes are the drawn ones.
    EXPECT_EQ(normal.TaskRow, 18);
    EXPECT_EQ(normal.FontNameBox, 169);
    EXPECT_EQ(normal.FontSizeBox, 48);
    EXPECT_EQ(normal.SearchBox, 140);

    QFont large = font;
    large.setPointSize(16);
    QApplication::setFont(large);
    {
        OpenedUnder shown;
        ASSERT_TRUE(shown.Ready);
        const TTextSizes sizes = SizesOf(*shown.Form);
        orvtest::SaveImage(shown.Form->grab().toImage(), QStringLiteral("window-large-font.png"));
        // A table row holds a whole line of the table's font.
        EXPECT_GT(sizes.TaskLine, normal.TaskLine);
        EXPECT_GE(sizes.TaskRow, sizes.TaskLine);
        EXPECT_EQ(sizes.FirstTaskRow, sizes.TaskRow);
        EXPECT_GE(sizes.Header, sizes.TaskLine);
        EXPECT_GT(sizes.Header, normal.Header);
        // The chart's text and its rows at the same zoom.
        EXPECT_GT(sizes.ChartFont, normal.ChartFont);
        EXPECT_GT(sizes.ChartRow, normal.ChartRow);
        // The boxes grow in proportion.
        EXPECT_GT(sizes.FontNameBox, normal.FontNameBox);
        EXPECT_GT(sizes.FontSizeBox, normal.FontSizeBox);
        EXPECT_GT(sizes.SearchBox, normal.SearchBox);
        EXPECT_GT(sizes.FontSizeBox - sizes.FontSizeText, normal.FontSizeBox - normal.FontSizeText);
        // The editor opens wider, with room for its values beside their captions.
        EXPECT_GT(sizes.Editor, normal.Editor);

        // The font changing under an open window takes the window along.
        QApplication::setFont(font);
        ASSERT_TRUE(QTest::qWaitFor([&] { return SizesOf(*shown.Form).TaskRow == normal.TaskRow; }, 3000));
        const TTextSizes back = SizesOf(*shown.Form);
        EXPECT_EQ(back.FirstTaskRow, normal.TaskRow);
        EXPECT_EQ(back.ChartFont, normal.ChartFont);
        EXPECT_EQ(back.ChartRow, normal.ChartRow);
        EXPECT_EQ(back.FontNameBox, normal.FontNameBox);
    }
    QApplication::setFont(font);
}

// Light text on a dark ground: the tables' column headers and the chart's
// header keep their texts readable.
TEST(LargeTextAndContrast, HeadersStayReadableUnderHighContrast)
{
    const QPalette palette = QApplication::palette();
    QApplication::setPalette(HighContrast());
    {
        OpenedUnder shown;
        ASSERT_TRUE(shown.Ready);
        const QImage window = shown.Form->grab().toImage();
        orvtest::SaveImage(window, QStringLiteral("window-high-contrast.png"));
        TDocumentGridTree* tasks = shown.Form->TreeOfTable(tbTable);
        const QRect header(tasks->mapTo(shown.Form.get(), QPoint(0, 0)),
                           QSize(tasks->width(), tasks->Header()->Height()));
        const QImage headerImage = window.copy(header);
        orvtest::SaveImage(headerImage, QStringLiteral("tasks-header-high-contrast.png"));
        // The captions stand out from the header's ground by far.
        EXPECT_GT(InkAgainstGround(headerImage, 150), 150);
        const QColor ground = headerImage.pixelColor(headerImage.width() - 3, headerImage.height() / 2);
        EXPECT_TRUE(ground.lightness() < 80 || ground.lightness() > 180) << ground.name().toStdString();
    }
    QApplication::setPalette(palette);
}
