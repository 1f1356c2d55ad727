/*
 * Serves a string list to views as flat, read-only rows; both setters reset the model, so views
 * drop their indexes and selection and query data() afresh.
 */
#include "views/TextListModel.h"

#include <utility>

void TTextListModel::SetTexts(QStringList texts)
{
    beginResetModel();
    FTexts = std::move(texts);
    // A default QSize is invalid, which turns off the size answer in data().
    FLastRowSize = QSize();
    endResetModel();
}

void TTextListModel::SetLastRowSize(const QSize& size)
{
    beginResetModel();
    FLastRowSize = size;
    endResetModel();
}

int TTextListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FTexts.size());
}

QVariant TTextListModel::data(const QModelIndex& index, int role) const
{
    // Rejects rows outside the list, which would make at() assert.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return FTexts.at(index.row());
    case Qt::SizeHintRole:
        // With three texts only row 2 can answer a size.
        return index.row() == FTexts.size() - 1 && FLastRowSize.isValid() ? QVariant(FLastRowSize) : QVariant();
    default:
        return QVariant();
    }
}

Qt::ItemFlags TTextListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
