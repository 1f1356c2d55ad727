#pragma once
// The page frame both print dialogs offer (a title, a footer text, the
// file name, a punch margin) and their buttons, made alike for both, filled
// from the document's print options and written back to them.
#include "document/MainFormDocument.h"

class QCheckBox;
class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;
class TMainForm;
class TPrintPreviewDialog;

struct TPrintFrameControls
{
    QCheckBox* Header = nullptr;
    QLineEdit* HeaderText = nullptr;
    QCheckBox* Fusszeile = nullptr;
    QLineEdit* FooterText = nullptr;
    QCheckBox* PrintFilename = nullptr;
    QCheckBox* Lochrand = nullptr;

    // The controls as children of `parent`, laid out in a grid of their own.
    static TPrintFrameControls Create(QWidget* parent, QGridLayout*& layout);
    void Load(const TMainFormDocument::TPrintSettings& settings);
    void Store(TMainFormDocument::TPrintSettings& settings) const;
    // Begins the preview's job on its first page with the frame's lines.
    void BeginPrintout(TPrintPreviewDialog& preview, TMainForm& form) const;
};

// "Printer setup...", "OK" and "Cancel" in a row, the first at the left.
QHBoxLayout* PrintButtonRow(QWidget* parent, QPushButton*& setup, QPushButton*& ok, QPushButton*& cancel);
