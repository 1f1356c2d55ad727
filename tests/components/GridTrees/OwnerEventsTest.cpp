// The events through which a tree's owner takes part: clicks and double
// clicks with the mouse, its own data object and the formats it adds to the
// tree's, images from a list of its choice, and which cells count as empty.
#include "InputTestSupport.h"

#include "common/TestSupport.h"
#include "components/GridTrees/GridDataObject.h"
#include "platform/ImageList.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>

namespace {

struct ClickWindow : InputWindow
{
    std::vector<PGridNode> Rows;
    QStringList Heard;

    ClickWindow()
    {
        for (int i = 0; i < 4; ++i)
            Rows.push_back(Tree->Add(QStringLiteral("Row %1").arg(i)));
        Tree->TreeOptions().SetSelectionOptions(toMultiSelect);
        // What the tree has done by the time each event comes.
        Tree->OnClick = [this](TBaseGridTree* sender) {
            EXPECT_EQ(sender, Tree);
            Heard.append(QStringLiteral("click %1").arg(RowOf(Tree->FocusedNode(), Rows)));
        };
        Tree->OnDblClick = [this](TBaseGridTree*) {
            Heard.append(QStringLiteral("double %1").arg(RowOf(Tree->FocusedNode(), Rows)));
        };
    }
};

} // namespace

TEST(OwnerEvents, AClickFiresAfterTheTreeSelectedAndADoubleClickOnce)
{
    ClickWindow window;
    ASSERT_TRUE(window.ShowActive());
    const QPoint row1 = window.Tree->LabelPoint(window.Rows[1]);
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(window.Heard, QStringList{QStringLiteral("click 1")});
    // A click on the row that is selected already is a click all the same.
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, row1);
    EXPECT_EQ(window.Heard.size(), 2);

    // A double click: press, release, double click, release: one click, one double click.
    window.Heard.clear();
    const QPoint row2 = window.Tree->LabelPoint(window.Rows[2]);
    QTest::mouseClick(window.Viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseDClick(window.Viewport(), Qt::LeftButton, {}, row2);
    QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, row2);
    EXPECT_EQ(window.Heard, (QStringList{QStringLiteral("click 2"), QStringLiteral("double 2")}));

    // Other buttons and a release outside the rows' area do not click.
    window.Heard.clear();
    window.Tree->OnGetPopupMenu = [](TBaseGridTree*, PGridNode, TColumnIndex, QPoint, bool&, QMenu*&) {};
    QTest::mouseClick(window.Viewport(), Qt::RightButton, {}, row1);
    QTest::mouseClick(window.Viewport(), Qt::MiddleButton, {}, row1);
    QTest::mousePress(window.Viewport(), Qt::LeftButton, {}, row1);
    QTest::mouseRelease(window.Viewport(), Qt::LeftButton, {}, QPoint(-20, row1.y()));
    EXPECT_TRUE(window.Heard.isEmpty()) << window.Heard.join(u'|').toStdString();
}

namespace {

class OwnerClipboard : public testing::Test
{
protected:
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }
};

} // namespace

// A format the owner adds is on the clipboard with the bytes the owner
// renders; the tree's own formats stay the tree's.
TEST_F(OwnerClipboard, TheOwnersFormatIsDeliveredWithItsBytes)
{
    const TClipboardFormatEntry plan{QStringLiteral("Plan rows"), QStringLiteral("application/x-test-plan-rows"),
                                     nullptr, 0};
    InputWindow window;
    window.Tree->Add(QStringLiteral("First"));
    PGridNode second = window.Tree->Add(QStringLiteral("Second"));
    window.Tree->SetSelected(second, true);
    window.Tree->OnGetUserClipboardFormats = [&](TBaseGridTree*, std::vector<const TClipboardFormatEntry*>& formats) {
        formats.push_back(&plan);
    };
    QStringList asked;
    window.Tree->OnRenderOLEData = [&](TBaseGridTree* sender, const QString& mimeType, bool forClipboard,
                                       QByteArray& data) {
        EXPECT_EQ(sender, window.Tree);
        EXPECT_TRUE(forClipboard);
        asked.append(mimeType);
        if (mimeType == plan.MimeType)
            data = QByteArrayLiteral("rows of the plan");
    };
    window.Tree->CopyToClipboard();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data(plan.MimeType), QByteArrayLiteral("rows of the plan"));
    EXPECT_EQ(data->text().trimmed(), QStringLiteral("Second"));
    EXPECT_EQ(asked, QStringList{plan.MimeType}) << "the tree renders its own formats itself";
    // Gone before the test's texts are.
    QGuiApplication::clipboard()->clear();
}

// The owner's own data object goes to the clipboard instead of the tree's.
TEST_F(OwnerClipboard, TheOwnersDataObjectReplacesTheTrees)
{
    InputWindow window;
    window.Tree->SetSelected(window.Tree->Add(QStringLiteral("Row")), true);
    int created = 0;
    window.Tree->OnCreateDataObject = [&](TBaseGridTree*, QMimeData*& dataObject) {
        ++created;
        auto* own = new QMimeData;
        own->setText(QStringLiteral("the owner's"));
        dataObject = own;
    };
    window.Tree->CopyToClipboard();
    EXPECT_EQ(created, 1);
    ASSERT_NE(QGuiApplication::clipboard()->mimeData(), nullptr);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text(), QStringLiteral("the owner's"));
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(MimeTreeData));

    // Without an object of the owner's the tree's own is used.
    window.Tree->OnCreateDataObject = [](TBaseGridTree*, QMimeData*&) {};
    window.Tree->CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->text().trimmed(), QStringLiteral("Row"));
    QGuiApplication::clipboard()->clear();
}

namespace {

// A list of one solid square of `colour`.
std::unique_ptr<TImageList> SquareList(QColor colour)
{
    auto list = std::make_unique<TImageList>(16, 16);
    QPixmap square(16, 16);
    square.fill(colour);
    list->AddStrip(square);
    return list;
}

} // namespace

// OnGetImageIndexEx names the image and the list it comes from; the tree
// paints that list's image, and asks it instead of OnGetImageIndex.
TEST(OwnerEvents, ImagesComeFromTheListTheOwnerNames)
{
    const std::unique_ptr<TImageList> own = SquareList(Qt::red);
    const std::unique_ptr<TImageList> other = SquareList(Qt::blue);
    StringTestTree tree;
    tree.OnGetText = [](TBaseGridTree*, PGridNode, TColumnIndex, TVSTTextType, QString& text) { text = QString(); };
    tree.SetImages(own.get());
    PGridNode first = tree.AddChild(nullptr);
    PGridNode second = tree.AddChild(nullptr);
    int plainAsked = 0;
    tree.OnGetImageIndex = [&](TBaseGridTree*, PGridNode, TBaseGridTree::TVTImageKind, TColumnIndex, bool&,
                               int& index) {
        ++plainAsked;
        index = 0;
    };
    tree.OnGetImageIndexEx = [&](TBaseGridTree*, PGridNode node, TBaseGridTree::TVTImageKind kind, TColumnIndex,
                                 bool&, int& index, const TImageList*& images) {
        if (kind != TBaseGridTree::ikNormal)
            return;
        index = 0;
        // The second row's image comes from the other list; the first keeps the tree's.
        if (node == second)
            images = other.get();
    };
    tree.resize(200, 100);
    const QImage image = tree.Render(QSize(200, 2 * tree.DefaultNodeHeight()));
    orvtest::SaveImage(image, QStringLiteral("owner-image-lists.png"));
    EXPECT_EQ(plainAsked, 0) << "the plain event is not asked while the extended one is assigned";
    const auto colourInRow = [&](PGridNode node) {
        const QRect row = tree.GetDisplayRect(node, NoColumn, false);
        for (int x = row.left(); x < row.left() + 60; ++x) {
            const QColor c = image.pixelColor(x, row.center().y());
            if (c == Qt::red || c == Qt::blue)
                return c;
        }
        return QColor();
    };
    EXPECT_EQ(colourInRow(first), QColor(Qt::red));
    EXPECT_EQ(colourInRow(second), QColor(Qt::blue));
}

// A cell the owner calls not empty stops a text spilling over it, and its
// answer decides where a click in empty space lands.
TEST(OwnerEvents, TheOwnerDecidesWhichCellsAreEmpty)
{
    ClickWindow window;
    TVTHeader& header = *window.Tree->Header();
    for (int i = 0; i < 3; ++i)
        header.Columns().Add()->SetWidth(80);
    header.SetOptions(header.Options() | hoVisible);
    window.Tree->TreeOptions().SetAutoOptions(window.Tree->TreeOptions().AutoOptions() | toAutoSpanColumns);
    ASSERT_TRUE(window.ShowActive(320, 180));
    PGridNode row = window.Rows[0];
    const QPoint inThird(200, window.Tree->LabelPoint(row).y());
    TBaseGridTree::THitInfo hit;
    // Only the first cell has text: a click in the third lands in the first.
    window.Tree->GetHitTestInfoAt(inThird.x(), inThird.y(), true, hit);
    EXPECT_EQ(hit.HitColumn, 0);
    std::vector<std::pair<PGridNode, TColumnIndex>> asked;
    window.Tree->OnGetCellIsEmpty = [&](TBaseGridTree*, PGridNode node, TColumnIndex column, bool& isEmpty) {
        asked.emplace_back(node, column);
        EXPECT_TRUE(isEmpty) << "starts true";
        isEmpty = column != 1;
    };
    // The owner calls the second cell not empty: the click lands there.
    window.Tree->GetHitTestInfoAt(inThird.x(), inThird.y(), true, hit);
    EXPECT_EQ(hit.HitColumn, 1);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front(), std::make_pair(row, TColumnIndex(2)));
}
