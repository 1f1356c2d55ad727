#pragma once
// The dialog behind "Archivierung rückgängig machen...": it is shown and
// closed; taking entries back out of the archive is no part of the program.
#include <QDialog>

class QPushButton;

class TUnArchivDialog : public QDialog
{
public:
    explicit TUnArchivDialog(QWidget* parent = nullptr);

    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
};
