#pragma once
// Progress windows show at their work's first report rather than half a
// second on, while this lives; the delay comes back however the test ends.
#include "app/ProgressWindow.h"

class TProgressAtOnce
{
public:
    TProgressAtOnce() : FDelay(TProgressWindow::ShowDelay()) { TProgressWindow::SetShowDelay(0); }
    ~TProgressAtOnce() { TProgressWindow::SetShowDelay(FDelay); }
    TProgressAtOnce(const TProgressAtOnce&) = delete;
    TProgressAtOnce& operator=(const TProgressAtOnce&) = delete;

private:
    int FDelay;
};
