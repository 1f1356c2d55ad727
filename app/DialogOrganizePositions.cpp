/*
 * Runs the tabbed editor for resource groups. LoadValues turns a set of values into pages, the
 * user edits them in the tabs, and Values reads the pages back, so the widgets hold the edited
 * state and only the resource names are kept beside them. Both kinds of index are positions: page
 * 0 is the locked page of all resources, and a resource's index is also the position of its root
 * node in a page's tree. The names must therefore be set before pages are added, because
 * AddGroupPage creates one node per name known at that moment.
 */
#include "app/DialogOrganizePositions.h"

#include "app/DialogMnemonics.h"

#include "components/GridTrees/GridStringTree.h"
#include "document/Language.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// One group's page: its name and one check box per resource. The tree fills
// the page below the name, with a margin of 16 pixels.
class TGroupPage : public QWidget
{
public:
    explicit TGroupPage(QWidget* parent = nullptr) : QWidget(parent)
    {
        Label = new QLabel(TranslateText(QStringLiteral("Name of Group")), this);
        Label->move(16, 16 + 3);
        Edit = new QLineEdit(this);
        Edit->setGeometry(112, 16, 200, Edit->sizeHint().height());
        LabelField(Label, Edit);
        Tree = new TGridStringTree(this);
        Tree->setAccessibleName(TranslateText(QStringLiteral("Resource")));
        Tree->move(16, 48);
        TCustomGridTreeOptions& options = Tree->TreeOptions();
        // The new flags are merged into the present ones, so the tree keeps its other defaults;
        // the check boxes AddGroupPage sets up depend on toCheckSupport.
        options.SetMiscOptions(options.MiscOptions() | toCheckSupport | toReportMode);
        options.SetPaintOptions(options.PaintOptions() & ~toShowRoot);
    }

    QLabel* Label;
    QLineEdit* Edit;
    TGridStringTree* Tree;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // The tree starts at (16, 48), so taking off 32 and 64 leaves 16 pixels at the right and
        // below: a page of 400 x 300 gives a tree of 368 x 236. A page smaller than the margins
        // gives 0 rather than a negative size.
        Tree->resize(std::max(0, width() - 32), std::max(0, height() - 64));
    }
};

TGroupPage* PageAt(const QTabWidget* pages, int page)
{
    // The tab widget answers nullptr for an index out of range and the cast passes it on, so
    // callers need just one null test.
    return dynamic_cast<TGroupPage*>(pages->widget(page));
}

// The node of the resource with this index: the root node at that position.
PGridNode ResourceNode(TGridStringTree* tree, int resource)
{
    if (resource < 0)
        return nullptr;
    // Index 2 takes two sibling steps from the first child; an index past the last node runs out
    // of siblings and gives nullptr.
    PGridNode node = tree->GetFirstChildNoInit(tree->RootNode());
    for (int i = 0; node && i < resource; ++i)
        node = node->NextSibling;
    return node;
}

} // namespace

TOrganizePositionsDialog::TOrganizePositionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OrganizePositionsDialog"));
    setWindowTitle(TranslateText(QStringLiteral("Group resources...")));
    auto* layout = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);
    auto* buttons = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(TranslateText(QStringLiteral("new Group")));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(TranslateText(QStringLiteral("delete Group")));
    SpeedButton2->setEnabled(false);
    Button3 = new QPushButton(TranslateText(QStringLiteral("OK")), this);
    Button4 = new QPushButton(TranslateText(QStringLiteral("Cancel")), this);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    buttons->addStretch(1);
    buttons->addWidget(Button3);
    buttons->addWidget(Button4);
    layout->addLayout(buttons);
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) { PageControl1Change(index); });
    resize(420, 400);
    GiveMnemonics(this);
}

void TOrganizePositionsDialog::SetResourceNames(const QStringList& names)
{
    FResourceNames = names;
    // Nodes fetch their text from FResourceNames when painted, so a repaint shows the new names.
    // The number of nodes stays as it was: a page made for three names gets no box for a fourth.
    for (int i = 0; i < PageCount(); ++i)
        PageTree(i)->Invalidate();
}

void TOrganizePositionsDialog::AddGroupPage(const QString& name)
{
    // Must be read before the new page is added; afterwards the count would no longer be 0 for the
    // first page.
    const bool allResources = PageCount() == 0;
    auto* page = new TGroupPage;
    TGridStringTree* tree = page->Tree;
    tree->OnGetText = [this](TBaseGridTree* sender, PGridNode node, TColumnIndex, TVSTTextType, QString& text) {
        // An index beyond the list gives an empty text, so the names may be shortened while pages
        // exist.
        text = FResourceNames.value(int(sender->GetNodeIndex(node)));
    };
    tree->BeginUpdate();
    for (int i = 0; i < FResourceNames.size(); ++i) {
        PGridNode node = tree->AddChild(nullptr);
        tree->SetCheckType(node, ctCheckBox);
        if (allResources)
            tree->SetCheckState(node, csCheckedNormal);
    }
    tree->EndUpdate();
    page->Edit->setText(name);
    page->Edit->setEnabled(!allResources);
    tree->setEnabled(!allResources);
    // The tab follows the name as it is typed.
    connect(page->Edit, &QLineEdit::textChanged, page,
            [this, page](const QString& text) { SetPageCaption(page, text); });
    // The tab widget takes over the page here. The tab starts empty because SetPageCaption finds
    // the page by its tab and doubles the ampersands itself.
    PageControl1->addTab(page, QString());
    SetPageCaption(page, name);
    PageControl1->setCurrentWidget(page);
    // Every page's caption has the letter the first one was given.
    if (PageCount() == 1)
        GiveMnemonics(this);
    else
        page->Label->setText(PageAt(PageControl1, 0)->Label->text());
}

void TOrganizePositionsDialog::ClearPages()
{
    // Deleting a page also removes its tab, so the next page moves to index 0 until none is left.
    while (QWidget* page = PageControl1->widget(0))
        delete page;
}

int TOrganizePositionsDialog::PageCount() const
{
    return PageControl1->count();
}

QString TOrganizePositionsDialog::PageCaption(int page) const
{
    // A single ampersand in a tab text marks a shortcut; the caption keeps it doubled.
    return PageControl1->tabText(page).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

void TOrganizePositionsDialog::SetPageCaption(QWidget* page, const QString& caption)
{
    // Looked up on each call, since deleting a group shifts the indexes of the pages behind it.
    const int index = PageControl1->indexOf(page);
    if (index >= 0)
        PageControl1->setTabText(index, QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TOrganizePositionsDialog::SetChecked(int page, int resource, bool checked)
{
    if (TGridStringTree* tree = PageTree(page))
        tree->SetCheckState(ResourceNode(tree, resource), checked ? csCheckedNormal : csUncheckedNormal);
}

bool TOrganizePositionsDialog::IsChecked(int page, int resource) const
{
    TGridStringTree* tree = PageTree(page);
    return tree && IsCheckedState(tree->CheckState(ResourceNode(tree, resource)));
}

QLineEdit* TOrganizePositionsDialog::PageNameEdit(int page) const
{
    TGroupPage* p = PageAt(PageControl1, page);
    return p ? p->Edit : nullptr;
}

TGridStringTree* TOrganizePositionsDialog::PageTree(int page) const
{
    TGroupPage* p = PageAt(PageControl1, page);
    return p ? p->Tree : nullptr;
}

void TOrganizePositionsDialog::LoadValues(const TGroupSetup& values)
{
    FActivated = false;
    SetResourceNames(values.ResourceNames);
    // The old pages must go first: only a page added to an empty control becomes the locked one.
    ClearPages();
    for (const TSetupGroupPage& page : values.Pages)
        AddGroupPage(page.Caption);
    // Page 0 keeps every resource checked.
    for (int i = 1; i < int(values.Pages.size()); ++i) {
        const std::vector<bool>& checked = values.Pages[size_t(i)].Checked;
        // A check list shorter than the names counts as unchecked for the rest: with three names
        // and one stored value, resources 1 and 2 end unchecked.
        for (int j = 0; j < FResourceNames.size(); ++j)
            SetChecked(i, j, j < int(checked.size()) && checked[size_t(j)]);
    }
    // AddGroupPage makes each new page current, so without this the last group would be in front.
    PageControl1->setCurrentIndex(0);
}

TGroupSetup TOrganizePositionsDialog::Values() const
{
    TGroupSetup values;
    values.ResourceNames = FResourceNames;
    for (int i = 0; i < PageCount(); ++i) {
        TSetupGroupPage page;
        page.Caption = PageCaption(i);
        for (int j = 0; j < FResourceNames.size(); ++j)
            page.Checked.push_back(IsChecked(i, j));
        values.Pages.push_back(std::move(page));
    }
    return values;
}

void TOrganizePositionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FActivated = true;
}

void TOrganizePositionsDialog::SpeedButton1Click()
{
    AddGroupPage(TranslateText(QStringLiteral("new Group")));
}

void TOrganizePositionsDialog::SpeedButton2Click()
{
    // Index 0, the page of all resources, is kept, as is the -1 of an empty control.
    if (PageControl1->currentIndex() > 0)
        delete PageControl1->currentWidget();
}

void TOrganizePositionsDialog::Button3Click()
{
    // Called while the dialog is still open, so the handler can read Values before accept closes
    // it.
    if (OnConfirm)
        OnConfirm();
    accept();
}

void TOrganizePositionsDialog::PageControl1Change(int index)
{
    // The index is -1 when no page is left, which disables the button just as page 0 does.
    SpeedButton2->setEnabled(index > 0);
}
