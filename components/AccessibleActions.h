#pragma once
// Menu items a screen reader names otherwise than the menu draws them: a
// picture-only item gets a name, two items of one caption get names that
// tell them apart. The menu's look is the action's own and stays as it is.
class QAction;
class QString;

// A caption as a reader speaks it: each '&' that marks a mnemonic left
// out, a doubled one kept as one.
QString WithoutAmpersands(const QString& text);

// The name a reader speaks for the action's menu item; the description is
// read after it. The action's text, and so its drawing, is left alone.
void NameForReaders(QAction* action, const QString& name, const QString& description = {});
