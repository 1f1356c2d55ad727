#pragma once
// "Save Graphics": the date range of the time chart to save as a picture,
// rendered at screen size with a credit line in its corner.
#include <QDialog>
#include <QImage>

class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TMainForm;

class TForm1 : public QDialog
{
public:
    explicit TForm1(TMainForm& form);

    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void startpickerChange();
    void endepickerChange();
    void EditTageChange();
    // Renders the range; false (after telling the user) when the picture
    // would be too large to make or to code.
    bool RenderImage();
    // The last rendered picture.
    const QImage& Bitmap() const { return FBitmap; }
    // The picture's size for the range in the pickers.
    QSize PictureSize() const;

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QDateEdit* startpicker = nullptr;
    QDateEdit* endepicker = nullptr;
    QSpinBox* tage = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TMainForm& FForm;
    QImage FBitmap;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    bool FSetting = false;
    void SetFreeInput(bool on);
    void ButtonOKClick();
};
