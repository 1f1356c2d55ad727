// Which hint the tree shows where the mouse rests: the full text of a cut-off
// cell, a node's hint or the control's own; the window itself is
// TGridTreeHintWindow.
#include "components/GridTrees/BaseGridTree.h"
#include "components/GridTrees/GridDrawTree.h"
#include "components/GridTrees/GridHintWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QToolTip>

// Picks the hint for a mouse position, measures it and hands it to a hint window shared between
// trees. ShowHintAt hit-tests the point, takes text and rectangle according to FHintMode and
// returns true when a hint is up. FLastHintRect keeps, in global coordinates, the area that hint
// stands for, so the mouse can move inside it without a new search. The two tooltip helpers answer
// with an empty rectangle when the cell already shows its whole text. DoGetHintSize and DoDrawHint
// are the hooks for a tree that paints its hints itself.
TBaseGridTree::THintAnimationType TBaseGridTree::GetHintAnimationType() const
{
    if (FHintAnimation != hatSystemDefault)
        return FHintAnimation;
    // Fading is asked first, so a desktop with both effects enabled gets hatFade.
    if (QApplication::isEffectEnabled(Qt::UI_FadeTooltip))
        return hatFade;
    if (QApplication::isEffectEnabled(Qt::UI_AnimateTooltip))
        return hatSlide;
    return hatNone;
}

void TBaseGridTree::CancelHint()
{
    FLastHintRect = QRect();
    // The window may be showing another tree's hint, which must stay.
    if (TGridTreeHintWindow* window = TGridTreeHintWindow::Existing(); window && window->Tree() == this)
        window->CancelHint();
    if (InState(tsHint | tsInAnimation))
        DoStateChange(0, tsHint | tsInAnimation);
}

bool TBaseGridTree::ShowHintAt(QPoint clientPos)
{
    if (!FShowHint)
        return false;
    const QPoint global = viewport()->mapToGlobal(clientPos);
    TGridTreeHintWindow* window = TGridTreeHintWindow::Existing();
    // The mouse is still inside the area of the visible hint, so nothing is measured again. The
    // window is checked as well because the rectangle alone does not prove that the hint is still
    // up.
    if (FLastHintRect.isValid() && FLastHintRect.contains(global) && window && window->Tree() == this &&
        window->isVisible())
        return true;

    THitInfo hitInfo;
    GetHitTestInfoAt(clientPos.x(), clientPos.y(), true, hitInfo);
    // During editing every node but the focused one may show a hint; otherwise the tree, its
    // window or the application has to be active.
    const bool showOwn = InState(tsEditing) ? hitInfo.HitNode != FFocusedNode
                                            : TreeHasFocus() || isActiveWindow() ||
                                                  QGuiApplication::applicationState() == Qt::ApplicationActive;
    if (!showOwn || QWidget::mouseGrabber() || IsMouseSelecting() || InState(tsScrolling | tsOLEDragging) ||
        !HeaderIdle())
        return false;

    QString text;
    // Hints other than a cell's tooltip wrap where they were measured.
    bool multiLine = true;
    bool rightToLeft = UseRightToLeftAlignment();
    QRect cursorRect = viewport()->rect();
    QRect hintRect;
    QFont font = QToolTip::font();
    const TGridTreeColumns& columns = FHeader->Columns();
    PGridNode node = hitInfo.HitNode;
    // A hit outside the valid columns becomes NoColumn, so a test for column >= 0 is enough from
    // here on.
    const TColumnIndex column = columns.IsValidColumn(hitInfo.HitColumn) ? hitInfo.HitColumn : NoColumn;
    if (FHintMode == hmDefault || !node) {
        text = toolTip();
    } else {
        // The cell and the empty cells its text may spill into.
        int left = 0;
        int right = std::max(ClientWidth(), FRangeX);
        if (column >= 0) {
            left = columns.Items(column).Left();
            right = left + columns.Items(column).Width();
            // Empty neighbours widen the cell until the first one with content. A cell at 100 with
            // width 80 ends at 180; empty columns of 50 and 30 after it move right to 260.
            if (FOptions->AutoOptions() & toAutoSpanColumns) {
                for (TColumnIndex next = columns.GetNextVisibleColumn(column);
                     next >= 0 && DoGetCellIsEmpty(node, next); next = columns.GetNextVisibleColumn(next))
                    right += columns.Items(next).Width();
            }
            // Fixed columns stay put when the tree scrolls, the others shift by the offset. With
            // an offset of 40, the span 100 to 260 becomes 60 to 220.
            if (!(columns.Items(column).Options() & coFixed)) {
                left -= FEffectiveOffsetX;
                right -= FEffectiveOffsetX;
            }
        } else {
            left -= FEffectiveOffsetX;
            right -= FEffectiveOffsetX;
        }
        const QRect row = GetDisplayRect(node, column, false);
        // right is exclusive but QRect corners are inclusive, hence the minus one: 60 to 220
        // covers pixels 60 to 219.
        cursorRect = QRect(QPoint(left, row.top()), QPoint(right - 1, row.bottom()));
        TVTTooltipLineBreakStyle lineBreak = hlbDefault;
        if (FHintMode == hmTooltip) {
            text = DoGetNodeTooltip(node, column, lineBreak);
            // A style left at hlbDefault follows the node's own vsMultiline flag.
            if (lineBreak == hlbDefault)
                lineBreak = node->Has(vsMultiline) ? hlbForceMultiLine : hlbForceSingleLine;
            multiLine = lineBreak == hlbForceMultiLine;
            rightToLeft = column >= 0 ? columns.Items(column).UseRightToLeftReading() : UseRightToLeftAlignment();
            QRect r;
            QString unused;
            // Called for the font, which both measuring helpers and the window need; the rectangle
            // and the text it also delivers are not used.
            GetTextInfo(node, column, font, r, unused);
            hintRect = multiLine ? MultiLineTooltipRect(node, column, text, font, rightToLeft)
                                 : SingleLineTooltipRect(node, column, text, font, left, right);
            // A cell that shows all of its text needs no tooltip.
            if (hintRect.isEmpty())
                text.clear();
        } else {
            text = DoGetNodeHint(node, column, lineBreak);
            if (text.isEmpty() && FHintMode == hmHintAndDefault)
                text = toolTip();
        }
    }
    // A tree that draws a node's hint itself gives its size; its text is a blank at least.
    QRect ownRect;
    const bool ownerDrawn = node && FHintMode != hmDefault && DoGetHintSize(node, column, ownRect);
    if (ownerDrawn) {
        if (text.isEmpty())
            text = QStringLiteral(" ");
        // Of the owner's rectangle only the size counts. It replaces whatever was measured for a
        // tooltip above.
        hintRect = QRect(global + QPoint(0, 20), ownRect.size());
    } else if (node && FHintMode != hmDefault && dynamic_cast<const TCustomGridDrawTree*>(this)) {
        // An owner-drawn tree's node hints are the owner's alone: without a
        // size from the owner there is none.
        text.clear();
    }
    if (text.isEmpty()) {
        FLastHintRect = QRect();
        DoStateChange(0, tsHint);
        return false;
    }
    if (hintRect.isEmpty()) {
        // A hint below the mouse, wrapped at a third of the screen.
        const QScreen* screen = this->screen();
        // A screen 1920 wide wraps at 640; one 240 wide would give 80 and is raised to 100.
        const int maxWidth = screen ? std::max(screen->availableGeometry().width() / 3, 100) : 400;
        const QFontMetrics metrics(font);
        const QRect measured = metrics.boundingRect(QRect(0, 0, maxWidth, 100000), Qt::TextWordWrap, text);
        hintRect = QRect(global + QPoint(0, 20), QSize(measured.width() + 2 * FTextMargin + 2, measured.height() + 6));
    }
    // What is remembered is the cell or, for the control's own hint, the whole viewport, not the
    // place of the hint window.
    FLastHintRect = QRect(viewport()->mapToGlobal(cursorRect.topLeft()), cursorRect.size());
    std::function<void(QImage&)> ownPaint;
    if (ownerDrawn) {
        // Painted before ActivateHint returns: the node is still there.
        ownPaint = [this, node, column](QImage& image) {
            TCanvas canvas(&image);
            DoDrawHint(canvas, node, image.rect(), column);
        };
    }
    TGridTreeHintWindow::Instance()->ActivateHint(this, hintRect, text, font, GetHintAnimationType(),
                                                  int(FAnimationDuration), {multiLine, rightToLeft}, ownPaint);
    DoStateChange(tsHint);
    return true;
}

QRect TBaseGridTree::SingleLineTooltipRect(PGridNode node, TColumnIndex column, const QString& text, const QFont& font,
                                           int cellLeft, int cellRight)
{
    const QRect textRect = GetDisplayRect(node, column, true, true, true);
    // cellRight is exclusive and right() inclusive: with cellRight at 180, text ending on pixel
    // 179 fits and text ending on 180 is cut off.
    const bool cutOff = textRect.right() >= cellRight || textRect.right() >= ClientWidth() || textRect.left() < 0 ||
                        textRect.left() < cellLeft;
    if (!cutOff)
        return QRect();
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(text) + 2 * FTextMargin + 2;
    int height = std::max(textRect.height(), metrics.height()) + 2;
    if (FOptions->PaintOptions() & toShowHorzGridLines)
        ++height;
    // The tooltip begins one pixel above and left of the cell's text, so it lies over it. An
    // advance of 200 with a margin of 4 gives a width of 210.
    return QRect(viewport()->mapToGlobal(textRect.topLeft()) - QPoint(1, 1), QSize(width, height));
}

QRect TBaseGridTree::MultiLineTooltipRect(PGridNode node, TColumnIndex column, const QString& text, const QFont& font,
                                          bool rightToLeft)
{
    // The text wrapped in its cell, as the cell paints it.
    const QRect cell = GetDisplayRect(node, column, false);
    // Margins come off both sides: a cell 100 wide with a margin of 4 wraps its text at 92. The
    // width is held at 1 or more below for cells narrower than their margins.
    const QRect area = cell.adjusted(FTextMargin, 0, -FTextMargin, 0);
    const QFontMetrics metrics(font);
    const QRect measured = metrics.boundingRect(QRect(area.left(), area.top(), std::max(area.width(), 1), 1 << 20),
                                                Qt::TextWordWrap | (rightToLeft ? Qt::AlignRight : Qt::AlignLeft), text);
    // This can be wider than the cell, since wrapping breaks between words and a long word stays
    // whole.
    const QSize needed(measured.width() + 2 * FTextMargin + 1, measured.height());
    const TGridTreeColumns& columns = FHeader->Columns();
    const int columnWidth = column >= 0 ? columns.Items(column).Width() : ClientWidth();
    // Right to left text keeps the cell's right edge. With cell.right() at 199 and 120 needed, the
    // rectangle starts at 80 and ends at 199.
    const QRect placed = rightToLeft ? QRect(QPoint(cell.right() + 1 - needed.width(), cell.top()), needed)
                                     : QRect(cell.topLeft(), needed);
    // Two pixels of excess size and three beyond the viewport's edge are tolerated, so a node 18
    // high still fits text that needs 20.
    const bool fits = needed.height() <= NodeHeight(node) + 2 && needed.width() <= columnWidth + 2 &&
                      viewport()->rect().adjusted(-3, -3, 3, 3).contains(placed);
    if (fits)
        return QRect();
    return QRect(viewport()->mapToGlobal(placed.topLeft()) - QPoint(1, 1), needed + QSize(2, 2));
}

bool TBaseGridTree::DoGetHintSize(PGridNode /*node*/, TColumnIndex /*column*/, QRect& /*r*/)
{
    // False means the hint is plain text. An override has to return true and set the size, or
    // ShowHintAt will not call DoDrawHint.
    return false;
}

void TBaseGridTree::DoDrawHint(TCanvas& /*canvas*/, PGridNode /*node*/, const QRect& /*r*/, TColumnIndex /*column*/) {}
