// The loading phase of a tree whose properties are set before it is used:
// setters only store while it lasts, and Loaded applies what they deferred.
#include "components/GridTrees/BaseGridTree.h"

#include "platform/ScopeExit.h"

void TBaseGridTree::BeginLoading()
{
    FLoading = true;
}

void TBaseGridTree::Loaded()
{
    if (!FLoading)
        return;
    FLoading = false;
    // A root count set while loading was only recorded; the nodes come now,
    // also on a tree that is read-only from the start.
    if (InState(tsNeedRootCountUpdate)) {
        DoStateChange(0, tsNeedRootCountUpdate);
        const uint32_t count = FRoot->ChildCount;
        FRoot->ChildCount = 0;
        if (count > 0) {
            const TVTMiscOptions misc = FOptions->MiscOptions();
            FOptions->SetMiscOptions(misc & ~toReadOnly);
            auto restore = ScopeExit([this, misc] { FOptions->SetMiscOptions(misc); });
            TGridTreeUpdateScope update(*this);
            SetChildCount(FRoot, count);
        }
    }
    // Option changes made while loading were stored without their effects.
    if (bool(FOptions->PaintOptions() & toThemeAware) != InState(tsUseThemes)) {
        if (FOptions->PaintOptions() & toThemeAware)
            DoStateChange(tsUseThemes);
        else
            DoStateChange(0, tsUseThemes);
    }
    viewport()->setAcceptDrops(FOptions->MiscOptions() & toAcceptOLEDrop);
    {
        TGridTreeUpdateScope update(*this);
        TGridTreeColumns& columns = FHeader->Columns();
        const TColumnIndex main = FHeader->MainColumn();
        if (columns.Count() == 0)
            FHeader->SetMainColumn(NoColumn);
        else if (main < 0 || main >= columns.Count())
            FHeader->SetMainColumn(main < 0 ? 0 : columns.Count() - 1);
        if (columns.NeedPositionsFix())
            columns.FixPositions();
        if (FOptions->AutoOptions() & toAutoBidiColumnOrdering)
            columns.ReorderColumns(UseRightToLeftAlignment());
        FHeader->RecalculateHeader();
        if (FHeader->Options() & hoAutoResize)
            columns.AdjustAutoSize(InvalidColumn, true);
    }
    PrepareBitmaps(true, true);
    UpdateScrollBars(true);
    Invalidate();
}
