#pragma once
// Tab and Shift+Tab walk the main window in the order a person reads it.
class TMainForm;

// From the group tabs to the table shown (its page tabs, then its rows), the
// property editor's fields from top to bottom, the chart and the tool bar's
// controls from left to right, and round again. A control that keeps Tab
// for itself (a table that wants tabs, an edit of a cell) keeps it.
void InstallWindowTabOrder(TMainForm& form);
