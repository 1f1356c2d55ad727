#pragma once
// The preview's two pointers: a magnifier with a plus over the page (a click
// shows it maximised) and with a minus over the maximised page (a click
// goes back). Drawn at run time.
#include <QCursor>

QCursor PrintZoomCursor(bool zoomIn);
