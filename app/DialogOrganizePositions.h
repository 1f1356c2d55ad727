#pragma once
// Edits the resource groups: one page per group tab of the main window, each
// with the group's name and one check box per resource. The first page stands
// for the tab that shows every resource and cannot be edited.
#include "views/SetupValues.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QLineEdit;
class QTabWidget;
class QToolButton;
class QPushButton;
class TGridStringTree;

class TOrganizePositionsDialog : public QDialog
{
public:
    explicit TOrganizePositionsDialog(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QToolButton* SpeedButton1 = nullptr; // new Group
    QToolButton* SpeedButton2 = nullptr; // delete Group
    QPushButton* Button3 = nullptr;      // OK
    QPushButton* Button4 = nullptr;      // Cancel

    // Rewrites the resource list and the pages from the values; page 0 ends
    // active and the activated flag is cleared.
    void LoadValues(const TGroupSetup& values);
    // The resource names and, per page, its caption and check states.
    TGroupSetup Values() const;
    // Set when the dialog was shown; cleared by LoadValues.
    bool Activated() const { return FActivated; }
    // Called by OK before the dialog accepts; unset, OK just accepts.
    std::function<void()> OnConfirm;

    // One caption per resource, in resource order; the pages' nodes show them.
    const QStringList& ResourceNames() const { return FResourceNames; }
    void SetResourceNames(const QStringList& names);
    // Appends a page with one unchecked box per resource and makes it active.
    // The first page is the one of all resources: every box checked, nothing editable.
    void AddGroupPage(const QString& name);
    // Deletes every page, the first one included.
    void ClearPages();
    int PageCount() const;
    QString PageCaption(int page) const;
    // The check box of resource `resource` on page `page`; a resource without
    // a node (or a page that does not exist) reads as unchecked.
    void SetChecked(int page, int resource, bool checked);
    bool IsChecked(int page, int resource) const;
    // The controls a page holds, nullptr for a page that does not exist.
    QLineEdit* PageNameEdit(int page) const;
    TGridStringTree* PageTree(int page) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SpeedButton1Click();
    void SpeedButton2Click();
    void Button3Click();
    void PageControl1Change(int index);
    void SetPageCaption(QWidget* page, const QString& caption);

    QStringList FResourceNames;
    bool FActivated = false;
};
