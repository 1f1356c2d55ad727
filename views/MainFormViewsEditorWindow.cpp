// Where the property editor shows: in its panel beside the table or in a
// tool window of its own. Visibility requests follow the selection and are
// put off until they stop coming, so that a quick run of selection changes
// does not make the editor flicker.
#include "views/MainFormViews.h"

#include <QScrollArea>
#include <QVBoxLayout>

void TMainFormViews::RequestEditorVisible(bool visible)
{
    FEditorVisible = visible;
    FChangeEditorVisibleTimer->start();
}

void TMainFormViews::ChangeEditorVisibleTimerTimer()
{
    if (Opening())
        return;
    FChangeEditorVisibleTimer->stop();
    if (FEditorAsForm) {
        FEditorForm->setVisible(FEditorVisible);
        FEditorPanel->hide();
    } else {
        FEditorPanel->setVisible(FEditorVisible);
        FEditorForm->hide();
    }
}

void TMainFormViews::EditorAsFormClick()
{
    FEditorForm->setFont(font());
    const bool old = FEditorVisible;
    RequestEditorVisible(false);
    FEditorAsForm = !FEditorAsForm;
    QWidget* parent = FEditorAsForm ? FEditorForm.data() : FEditorPanel.data();
    auto* layout = static_cast<QVBoxLayout*>(parent->layout());
    layout->insertWidget(0, FEditorScrollBox, 1);
    FEditorScrollBox->show();
    RequestEditorVisible(old);
}
