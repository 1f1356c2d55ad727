#pragma once
// The start-up window: a borderless window on top of the others with the
// program's picture, its version and a status line, shown while the program
// starts and hidden by its timer two seconds after the event loop runs.
#include <QWidget>

class QLabel;
class QTimer;

class TSplashForm : public QWidget
{
public:
    // Shown and painted at once. `mainWindow` (may be null) is the window
    // it centres on once that exists; without one it centres on the screen.
    explicit TSplashForm(QWidget* mainWindow = nullptr);

    // Interval 2000 ms, stopped until start-up starts it.
    QTimer* Timer() const { return FTimer; }
    QLabel* VersionLabel() const { return FVersionLabel; }
    QLabel* StatusLabel() const { return FStatusLabel; }
    QWidget* VersionFrame() const { return FVersionFrame; }
    void SetMainWindow(QWidget* mainWindow) { FMainWindow = mainWindow; }

    // The version text, the frame behind it and the position.
    void FormShow();
    // Stops the timer and hides the window; it stays allocated.
    void TimerTimer();

    // The 400 by 300 picture the window shows.
    static QPixmap Picture();

protected:
    void showEvent(QShowEvent* event) override;
    // Escape closes the window while it serves as the about box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* FMainWindow;
    QTimer* FTimer = nullptr;
    QLabel* FPicture = nullptr;
    QWidget* FVersionFrame = nullptr;
    QLabel* FVersionLabel = nullptr;
    QLabel* FStatusLabel = nullptr;
};
