#pragma once
// A splitter whose handles ask before they move. While the user drags a
// handle, OnCanResize is told the size the pane before the handle would
// take; it may change that size (to snap it) or refuse the move. OnMoved
// follows every drag step that changed the pane's size. Moves the program
// makes itself (setSizes) ask nobody.
#include <QSplitter>

#include <functional>

class TSplitter : public QSplitter
{
public:
    explicit TSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

    std::function<void(TSplitter* sender, int& newSize, bool& accept)> OnCanResize;
    std::function<void(TSplitter* sender)> OnMoved;

    // The extent of a pane along the splitter's orientation.
    int PaneSize(int index) const;

protected:
    QSplitterHandle* createHandle() override;

private:
    friend class TSplitterHandle;
    // A drag of the handle before pane `index + 1` asks for `position`
    // (splitter coordinates of the handle's leading edge).
    void HandleDragged(int index, int position);
};
