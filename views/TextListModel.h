#pragma once
// A read-only list of texts for a list view, a row for each text. A view over
// items would hold an object per row; a filter's list may offer a million
// texts, and this model holds only the list it is given.
#include <QAbstractListModel>
#include <QSize>
#include <QStringList>

class TTextListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QStringList& Texts() const { return FTexts; }
    // Replaces the rows; the last row's size is then the delegate's own.
    void SetTexts(QStringList texts);
    // The size the last row answers. A view of uniform rows measures its
    // last row only, once: the view is reset, so that it measures again.
    void SetLastRowSize(const QSize& size);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList FTexts;
    QSize FLastRowSize;
};
