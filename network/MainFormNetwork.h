#pragma once
// The collaboration layer of the main window: one instance serves its
// document to others over TCP. It sits between the views and the commands.
#include "views/MainFormViews.h"

class TMainFormNetwork : public TMainFormViews
{
public:
    explicit TMainFormNetwork(QWidget* parent = nullptr);
    ~TMainFormNetwork() override;
};
