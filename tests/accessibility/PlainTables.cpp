// The yardstick a reader of the plan is compared with: the same rows in
// Qt's own table views, two tables on tab pages, as a plain Qt program
// shows them. Named "plain-tables" on the accessibility bus.
#include <QApplication>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>

namespace {

// Fills a model cell by cell and returns a view on it. Model and view both get `parent`, so Qt
// deletes them with it and the caller frees nothing. A cell's text depends on its column index,
// not on its header, so a shorter header list only cuts columns off the right.
QTableView* TableOf(const QStringList& headers, int rows, QWidget* parent)
{
    auto* model = new QStandardItemModel(rows, int(headers.size()), parent);
    model->setHorizontalHeaderLabels(headers);
    const QStringList states{QStringLiteral("Planned"), QStringLiteral("In progress"), QStringLiteral("Done"),
                             QStringLiteral("On hold")};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < headers.size(); ++column) {
            QString text;
            // Row 5 reads Lathe 2, 6 Dec 2026, 7 Dec 2026, Order 5, In progress, Order 5, Order 5.
            // The start day wraps after 28, so the end day is at most 29 and every date exists.
            if (column == 0)
                text = QStringLiteral("Lathe %1").arg(row % 4 + 1);
            else if (column == 1 || column == 2)
                text = QStringLiteral("%1 Dec 2026").arg(row % 28 + 1 + column - 1);
            else if (column == 4)
                text = states[row % 4];
            else
                text = QStringLiteral("Order %1").arg(row);
            model->setItem(row, column, new QStandardItem(text));
        }
    }
    auto* view = new QTableView(parent);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->hide();
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("plain-tables"));
    QTabWidget tabs;
    const QStringList headers{QStringLiteral("Position"), QStringLiteral("Start"), QStringLiteral("End"),
                              QStringLiteral("Length"),   QStringLiteral("State"), QStringLiteral("Order"),
                              QStringLiteral("Deadline")};
    tabs.addTab(TableOf(headers, 30, &tabs), QStringLiteral("Tasks"));
    // Four headers end before column 4, so this table shows no states.
    tabs.addTab(TableOf(headers.mid(0, 4), 5, &tabs), QStringLiteral("Absent Days"));
    tabs.setWindowTitle(QStringLiteral("Plain tables"));
    tabs.resize(900, 600);
    tabs.show();
    return app.exec();
}
