#pragma once
// Edits the columns of the Tasks table and connects columns to the roles of
// a bar by dragging column names onto a picture of a bar. The dialog works
// on its own list only: the window fills it with LoadValues before it is
// shown and reads it back with Values once the user confirmed.
#include "document/HeaderData.h"
#include "platform/Colors.h"
#include "views/SetupValues.h"

#include <QDialog>
#include <QLabel>
#include <QString>

#include <array>
#include <functional>

class QAction;
class QMimeData;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEditTableColumnDialog;
class TSetupTableDialog;

// A rounded shape behind a role label, or the bar itself.
class TRoleShape : public QWidget
{
public:
    TRoleShape(QWidget* parent, int radius);
    QColor BrushColor() const { return FBrush; }
    void SetBrushColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor FBrush;
    int FRadius;
};

// A role label: shows the name of the connected column, is a drag source
// and a drop target for column names. It takes the keyboard too: Space,
// Enter or the menu key offer the columns it accepts, Delete disconnects.
class TRoleLabel : public QLabel
{
public:
    TRoleLabel(TSetupTableDialog* dialog, QWidget* parent, TColumnRole role);

    TColumnRole Role() const { return FRole; }
    // The connected column's type ordinal.
    int Tag = 0;
    TRoleShape* Shape = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool AcceptsDrag(const QMimeData* mime);
    TSetupTableDialog* FDialog;
    TColumnRole FRole;
    QPoint FPressPos;
    bool FPressed = false;
};

class TSetupTableDialog : public QDialog
{
public:
    explicit TSetupTableDialog(QWidget* parent = nullptr);

    // The MIME type of a drag of a column name inside this dialog; its data
    // is DragToken(), which tells this dialog's drags from any other.
    static const QString DragMimeType;

    // --- controls ---
    QTreeWidget* ListView1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // new Column
    QToolButton* SpeedButton2 = nullptr; // delete Column
    QPushButton* Button2 = nullptr;      // Edit Column
    QWidget* UpDown1 = nullptr;          // move row: two arrow buttons
    QToolButton* UpDown1Up = nullptr;
    QToolButton* UpDown1Down = nullptr;
    QPushButton* Button5 = nullptr; // OK
    QPushButton* Button6 = nullptr; // Cancel
    QLabel* TitleLabel = nullptr;   // "Connection: (drag'n'drop)"
    QWidget* Image1 = nullptr;      // the picture of a bar
    TRoleShape* Shape1 = nullptr;   // the bar
    QWidget* Shape8 = nullptr;      // line at the bar's end
    QWidget* Shape9 = nullptr;      // line at the bar's start
    QMenu* PopupMenu1 = nullptr;    // the list's context menu
    QAction* neueSpalte1 = nullptr;
    QAction* Spaltelschen1 = nullptr;
    QAction* Spalteeditieren1 = nullptr;
    QMenu* LabelPopupMenu = nullptr;
    QAction* clearlabel = nullptr;

    TRoleLabel* LabelPosition = nullptr;
    TRoleLabel* LabelStart = nullptr;
    TRoleLabel* LabelEnde = nullptr;
    TRoleLabel* LabelDauer = nullptr;
    TRoleLabel* LabelTermin = nullptr;
    TRoleLabel* LabelColor = nullptr;
    TRoleLabel* LabelTopLeft = nullptr;
    TRoleLabel* LabelCenterLeft = nullptr;
    TRoleLabel* LabelBottomLeft = nullptr;
    TRoleLabel* LabelTopMiddle = nullptr;
    TRoleLabel* LabelCenterMiddle = nullptr;
    TRoleLabel* LabelBottomMiddle = nullptr;
    TRoleLabel* LabelTopRight = nullptr;
    TRoleLabel* LabelCenterRight = nullptr;
    TRoleLabel* LabelBottomRight = nullptr;

    // The column editor, shown modally by "Edit Column".
    TEditTableColumnDialog* ColumnDialog() const { return FColumnDialog; }

    // --- what the window uses ---
    // Rewrites the list and the labels; clears the activated flag.
    void LoadValues(const TColumnSetup& values);
    // The rows in list order and the labels' connections.
    TColumnSetup Values() const;
    bool Activated() const { return FActivated; }
    // Called by OK once the configuration is valid; the dialog then accepts.
    std::function<void()> OnConfirm;
    // Called by the column editor's "Edit resources..." button.
    std::function<void()> OnEditResources;
    // Replaces the item comma text of the row captioned `caption`; false
    // when there is no such row.
    bool SetRowItems(const QString& caption, const QString& items);

    // --- the list ---
    // Appends a row; the name first passes the unique-name rule.
    QTreeWidgetItem* AddColumnRow(int index, const QString& name, const QString& typeName, const QString& items);
    // The first row captioned exactly `caption`, or nullptr.
    QTreeWidgetItem* FindRow(const QString& caption) const;
    // `name`, or `name` followed by " 1", " 2"... until no row but `except`
    // carries it.
    QString UniqueName(const QString& name, const QTreeWidgetItem* except = nullptr) const;
    // True when `name` is connected to Position, Termin, Color, Length, End or Start.
    bool IsRoleColumn(const QString& name) const;
    QTreeWidgetItem* SelectedRow() const;

    // --- labels ---
    TRoleLabel* LabelOfRole(TColumnRole role) const;
    const std::array<TRoleLabel*, 15>& Labels() const { return FLabels; }
    static bool IsRequired(const TRoleLabel* label);
    // Which column types the label accepts.
    static bool AcceptsType(const TRoleLabel* label, int type);
    // Recolours the labels' shapes and re-checks the configuration.
    void RefreshLabels();
    bool ConfigurationValid() const { return FValid; }
    // A label's current colour as a stored colour value.
    static TColor LabelColorOf(const TRoleLabel* label);

    // --- commands ---
    void NewColumnClick();
    void DeleteColumnClick();
    // Shows the column editor for the selected row and applies its result.
    void EditColumnClick();
    // -1 moves the selected row up, +1 down.
    void MoveRow(int direction);
    void OkClick();

    // --- drag and drop (the Qt handlers call these) ---
    void ListView1StartDrag();
    void LabelStartDrag(TRoleLabel* label);
    // The label becomes the current one; answers whether it takes the drop.
    bool LabelDragOver(TRoleLabel* label);
    void LabelDragDrop(TRoleLabel* label);
    // Ends a drag that started on `source`; `dropped` tells whether a label took it.
    void LabelEndDrag(TRoleLabel* source, bool dropped);
    QString DraggedName() const { return FDragName; }
    QByteArray DragToken() const;

    // --- label context menu ---
    // Rebuilds the menu for `label` and pops it up at `globalPos`.
    void LabelContextPopup(TRoleLabel* label, const QPoint& globalPos);
    // The same menu for the keyboard: below the label, its first choice active.
    void LabelKeyboardPopup(TRoleLabel* label);
    // What a role label stands for, as a reader names it.
    static QString RoleCaption(TColumnRole role);
    void ConnectCurrentLabel(const QString& name, int type);
    void ClearLabelClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildPicture();
    void OrderTabs();
    void RunDrag(QWidget* source, TRoleLabel* sourceLabel);
    void UpdateCommands();
    static void SetLabel(TRoleLabel* label, const QString& caption, int type);

    TEditTableColumnDialog* FColumnDialog = nullptr;
    std::array<TRoleLabel*, 15> FLabels{};
    QString FDragName;
    int FDragType = 0;
    TRoleLabel* FCurrentLabel = nullptr;
    bool FValid = false;
    bool FActivated = false;

    friend class TSetupListView;
    friend class TRoleLabel;
};
