#pragma once
// The program's run from start to end: the application, the main window,
// the answer to SIGTERM, the document named on the command line, the event
// loop. `started` (when given) runs once the window shows, before the loop.
#include <functional>

class TMainForm;

int RunProgram(int argc, char** argv, const std::function<void(TMainForm&)>& started = {});
