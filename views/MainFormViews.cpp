#include "views/MainFormViews.h"

TMainFormViews::TMainFormViews(QWidget* parent) : TMainFormDocument(parent) {}

TMainFormViews::~TMainFormViews() = default;
