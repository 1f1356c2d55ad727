/*
 * Hands the parent widget to the views layer and adds nothing more.
 */
#include "network/MainFormNetwork.h"

TMainFormNetwork::TMainFormNetwork(QWidget* parent) : TMainFormViews(parent) {}

TMainFormNetwork::~TMainFormNetwork() = default;
