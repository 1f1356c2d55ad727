#pragma once
// The view layer of the main window: the time chart with its overview strip,
// the two table views, the column filters and the property editor, over the
// document layer. What the views need of the commands above them are virtual
// hooks here, overridden by the main window.
#include "document/MainFormDocument.h"

class TMainFormViews : public TMainFormDocument
{
public:
    explicit TMainFormViews(QWidget* parent = nullptr);
    ~TMainFormViews() override;
};
