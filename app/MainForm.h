#pragma once
// The program's main window: start-up and shutdown, the document commands,
// settings, dialogs, printing and exports, over the collaboration layer.
#include "network/MainFormNetwork.h"

class TMainForm : public TMainFormNetwork
{
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;
};
