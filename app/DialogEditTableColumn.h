#pragma once
// Edits one column of the Tasks table: its name, its type and, for a
// pull-down column, its items, one per line. The resources of the position
// column are edited in their own dialog, which the "Edit resources..." button
// opens through OnEditResources.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class TEditTableColumnDialog : public QDialog
{
public:
    explicit TEditTableColumnDialog(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;         // "Name"
    QLabel* Label2 = nullptr;         // "Type"
    QLineEdit* Edit1 = nullptr;       // name
    QComboBox* ComboBox1 = nullptr;   // type, one of ColumnTypeNames in order
    QLabel* Label3 = nullptr;         // "Format"
    QLineEdit* Edit2 = nullptr;       // the item list as one comma text (kept hidden)
    QPlainTextEdit* Memo1 = nullptr;  // the pull-down items, one per line
    QPushButton* Button3 = nullptr;   // "Edit resources..."
    QPushButton* Button1 = nullptr;   // OK
    QPushButton* Button2 = nullptr;   // Cancel

    // Called by "Edit resources..."; the window shows the resource dialog.
    std::function<void()> OnEditResources;

    // Fills the controls for one column: `items` is its item list as one comma
    // text; `resources` shows the resources button instead of the items;
    // `typeLocked` keeps the type from being changed.
    void Fill(const QString& name, int typeIndex, const QString& items, bool resources, bool typeLocked);

    // Shows the fields the chosen type needs and carries the items over.
    void ComboBox1Change();

    // The item list as it is to be stored: for a pull-down column the
    // non-empty lines of Memo1, each one item whose caption is the line as
    // typed; for any other type the list the dialog was filled with.
    QString ItemsCommaText() const;

    // Each item's caption, read as the document reads pull-down captions.
    static QStringList CaptionsOfItems(const QString& items);
    // The inverse of CaptionsOfItems for non-empty lines.
    static QString ItemsOfCaptions(const QStringList& lines);

private:
    void Close(int result);
    // True while the memo holds the items (the type is Pulldown); otherwise
    // Edit2 holds them unchanged.
    bool FMemoHoldsItems = false;
};
