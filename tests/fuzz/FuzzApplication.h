#pragma once
// Targets that build widgets need one offscreen application for the whole run.
#include <QApplication>

inline void EnsureFuzzApplication()
{
    static int argc = 1;
    static char name[] = "orv_fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}
