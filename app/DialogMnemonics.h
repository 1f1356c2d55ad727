#pragma once
// Captions for the keyboard and for screen readers: a field is named by the
// caption beside it, and every caption of a dialog has a letter of its own
// that Alt reaches it with.
class QChar;
class QLabel;
class QString;
class QWidget;

// The caption names the field for a screen reader, and its letter moves the
// focus to the field.
void LabelField(QLabel* caption, QWidget* field);

// The letter a caption is reached by (lower case); none without one. A
// doubled '&' is an ampersand of the text.
QChar MnemonicOf(const QString& text);

// A caption that follows the data (a button naming the selected day) is
// left without a letter: the letter would not survive its next change.
inline constexpr char CaptionFollowsData[] = "captionFollowsData";
void LeaveWithoutMnemonic(QWidget* caption);

// Gives each caption of the window that has no letter yet the first letter
// of its text (a word's first letter before others) that no other caption
// of the window has. Buttons, check boxes and radio buttons count, and
// labels that name a field; a label that names nothing has no letter, nor
// does a caption of a window inside this one. Run once the window's texts
// are translated: the letters follow the language.
void GiveMnemonics(QWidget* window);
