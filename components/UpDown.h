#pragma once
// Two small arrow buttons that step a value the owner keeps: the right (or
// upper) arrow asks for +1, the left (or lower) one for -1. Held down, an
// arrow repeats.
#include <QToolButton>
#include <QWidget>

#include <functional>

class TUpDown : public QWidget
{
public:
    explicit TUpDown(Qt::Orientation orientation, QWidget* parent = nullptr);

    std::function<void(TUpDown* sender, int direction)> OnChangingEx;

    QToolButton* UpButton() const { return FUp; }
    QToolButton* DownButton() const { return FDown; }

private:
    QToolButton* FUp = nullptr;
    QToolButton* FDown = nullptr;
};
