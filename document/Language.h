#pragma once
// The translation layer: every user-visible text is written in English in
// the program and passes through here. A language file (ini text, plain or
// compressed) maps each English source text to its translation in the
// section "translated"; forms are translated in place by walking their
// named children.
#include <QString>
#include <QStringList>

#include <cstdint>

class QObject;

// A language file holds a few hundred short texts (the program's own
// translation is 18 KB); these caps are far above any translation and keep
// a hostile file from costing the program memory and its responsiveness.
inline constexpr int64_t MaxLanguageFileBytes = 1024 * 1024;
inline constexpr qsizetype MaxLanguageTextLength = 1024;
inline constexpr int64_t MaxLanguageLines = 16384;

// Opens a language file ("default.lng" when `name` is empty); a missing file
// gives an empty storage in which every lookup returns its default. A file
// that cannot be read, is larger than the cap (also once decompressed) or
// holds more lines raises with a message naming it, and the built-in texts
// are in force; texts longer than the cap are left out.
void LoadLanguage(const QString& name);
void CloseLanguage();
// The translation of `key`, or `defaultValue` when there is none or it is empty.
QString LanguageLookup(const QString& category, const QString& key, const QString& defaultValue);

// The translation of a program message; the two characters backslash and n
// become a line break (a carriage return).
QString TranslateText(const QString& text);
// TranslateText, then each "%s" filled with the next argument, in one pass:
// an argument holding "%s" is not filled again; surplus "%s" stay, surplus
// arguments are ignored.
QString TranslateFormat(const QString& text, const QStringList& args);

// The actions under `root` (menu items, and so the menus' titles) whose texts
// came from TranslateText are shown in another language in two steps:
// RememberActionSources, while the old language is still loaded, notes the
// English source of every action text it has not noted yet (or that changed
// since); TranslateActions, once the new language is loaded, shows each
// source translated. A text that is no translation (a file name) stays.
void RememberActionSources(QObject* root);
void TranslateActions(QObject* root);

// Translates the captions and hints of a form and of every named child.
void TranslateForm(QObject* form);
// The property paths TranslateForm would translate ("Form.Button.caption").
QStringList CollectTranslatablePaths(QObject* component, const QString& prefix = QString());
void TranslatePath(const QString& path);
