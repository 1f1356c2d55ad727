/*
 * Holds the one loaded language storage and uses it to look up messages and to change the texts of
 * live Qt objects in place. TranslateForm gathers property paths as text; TranslatePath resolves
 * each back to an object, finds its English source and writes the translation through
 * SetPropertyText. Actions take a second route that keeps their source in dynamic properties, and
 * it needs RememberActionSources before LoadLanguage and TranslateActions after it. Both routes
 * end in LanguageLookup, which falls back to the default it is given, so without a storage the
 * source texts come back.
 */
#include "document/Language.h"

#include "document/MemIniFile.h"
#include "platform/StringList.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QMetaProperty>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

struct TLanguageState
{
    std::unique_ptr<TMemIniFile> Storage;
    // The English text of every property translated once, so that switching
    // languages starts again from the source and not from a translation.
    QHash<QPair<const QObject*, QString>, QString> SourceTexts;
};

TLanguageState& State()
{
    static TLanguageState state;
    return state;
}

const QString kTranslated = QStringLiteral("translated");

// The Qt property behind a translatable name: a caption is a window title for
// a window, a title for a group or menu, else the text; a hint is the tool tip.
const char* PropertyFor(const QObject* component, const QString& name)
{
    if (name.compare(QLatin1String("hint"), Qt::CaseInsensitive) == 0)
        return "toolTip";
    if (name.compare(QLatin1String("caption"), Qt::CaseInsensitive) != 0)
        return nullptr;
    // Asked before the tests below, so that a window with a "text" or "title" property of its own
    // still has its window title translated.
    const auto* widget = qobject_cast<const QWidget*>(component);
    if (widget && widget->isWindow())
        return "windowTitle";
    const QMetaObject* meta = component->metaObject();
    if (meta->indexOfProperty("text") >= 0)
        return "text";
    if (meta->indexOfProperty("title") >= 0)
        return "title";
    return nullptr;
}

// Looks at direct children only, so a path names each level between the form and the control.
QObject* FindChildByName(QObject* parent, const QString& name)
{
    for (QObject* child : parent->children()) {
        if (child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    }
    return nullptr;
}

QObject* FindTopLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return widget;
    }
    return nullptr;
}

void SetPropertyText(QObject* component, const char* property, const QString& text)
{
    const QMetaObject* meta = component->metaObject();
    const QMetaProperty prop = meta->property(meta->indexOfProperty(property));
    switch (prop.metaType().id()) {
    case QMetaType::QString:
        prop.write(component, text);
        break;
    // A number property accepts only a translation that parses as an integer. The exception passes
    // through TranslatePath and TranslateForm, so the paths after this one stay as they were.
    case QMetaType::Int: {
        bool ok = false;
        const int value = text.toInt(&ok);
        if (!ok)
            throw EConvertError(TranslateFormat(QStringLiteral("'%s' is not a valid integer value"), {text}));
        prop.write(component, value);
        break;
    }
    case QMetaType::QStringList: {
        // The pieces are split at the two characters backslash and n, trimmed, and one empty piece
        // at the end is dropped: "A \n B\n" gives the two entries "A" and "B".
        QStringList lines;
        for (const QString& piece : text.split(QStringLiteral("\\n")))
            lines << piece.trimmed();
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        prop.write(component, lines);
        break;
    }
    default:
        prop.write(component, text);
        break;
    }
}

} // namespace

void LoadLanguage(const QString& name)
{
    // Dropping the old storage first means that a read that raises leaves none at all, and lookups
    // then return their defaults. The new one is installed only once it has been read completely.
    CloseLanguage();
    const QString fileName = name.isEmpty() ? QStringLiteral("default.lng") : name;
    auto storage = std::make_unique<TMemIniFile>();
    ReadCappedIniFile(fileName, *storage,
                      {MaxLanguageFileBytes, MaxLanguageTextLength, MaxLanguageTextLength, MaxLanguageLines});
    State().Storage = std::move(storage);
}

void CloseLanguage()
{
    // SourceTexts stays: the widgets may still show a translation, and the cache is then the
    // record of their English text.
    State().Storage.reset();
}

QString LanguageLookup(const QString&, const QString& key, const QString& defaultValue)
{
    const auto& storage = State().Storage;
    if (!storage)
        return defaultValue;
    // The category plays no part, so "Messages" and "Static" texts share one section and an equal
    // source text has one translation for both.
    const QString value = storage->ReadString(kTranslated, key, QString());
    return value.isEmpty() ? defaultValue : value;
}

QString TranslateText(const QString& text)
{
    QString result = LanguageLookup(QStringLiteral("Messages"), text, text);
    // Replaced after the lookup, so the key keeps its backslash and n, and an untranslated text
    // gets its line breaks too.
    result.replace(QStringLiteral("\\n"), QStringLiteral("\r"));
    return result;
}

QString TranslateFormat(const QString& text, const QStringList& args)
{
    const QString translated = TranslateText(text);
    static const QString placeholder = QStringLiteral("%s");
    QString result;
    result.reserve(translated.size());
    qsizetype from = 0;
    // Searching the translated text and not the result keeps inserted arguments from being
    // scanned. "%s of %s" with "%s" and "3" is filled at 0 and 6 and gives "%s of 3". Arguments go
    // in by order of appearance, so a translation cannot swap them.
    for (const QString& arg : args) {
        const qsizetype at = translated.indexOf(placeholder, from);
        if (at < 0)
            break;
        result += QStringView(translated).mid(from, at - from);
        result += arg;
        from = at + placeholder.size();
    }
    result += QStringView(translated).mid(from);
    return result;
}

QStringList CollectTranslatablePaths(QObject* component, const QString& prefix)
{
    QStringList paths;
    // An object without a name cannot be addressed by a path, so its whole subtree is left out
    // with it.
    if (!component || component->objectName().isEmpty())
        return paths;
    const QString path = prefix.isEmpty() ? component->objectName() : prefix + QLatin1Char('.') + component->objectName();
    for (QObject* child : component->children())
        paths += CollectTranslatablePaths(child, path);
    // Actions are left to RememberActionSources and TranslateActions; translating them here as
    // well would change their text without updating the shown text noted there.
    if (qobject_cast<QAction*>(component))
        return paths;
    for (const QString& property : {QStringLiteral("caption"), QStringLiteral("hint")}) {
        const char* qtProperty = PropertyFor(component, property);
        if (!qtProperty)
            continue;
        const QString text = component->property(qtProperty).toString();
        if (!text.isEmpty() && text != QLatin1String("-") && text != component->objectName())
            paths << path + QLatin1Char('.') + property;
    }
    return paths;
}

void TranslatePath(const QString& rawPath)
{
    const QString path = rawPath.trimmed();
    if (path.isEmpty())
        return;
    QStringList segments = path.split(QLatin1Char('.'));
    // The last segment is the property and the others are object names. A path without a dot
    // leaves no names, so no component is found and nothing happens.
    const QString property = segments.takeLast().trimmed();
    QObject* component = nullptr;
    for (int i = 0; i < segments.size(); ++i) {
        const QString segment = segments.at(i).trimmed();
        QObject* found = component ? FindChildByName(component, segment) : FindTopLevel(segment);
        // A segment that matches nothing starts the search over at the top.
        if (!found && component)
            found = FindTopLevel(segment);
        // A miss in the middle leaves no component, and the next segment is then sought among the
        // top-level widgets: in "A.X.B" with X unknown, B is looked up there. Only a miss on the
        // last name ends the search here.
        component = found;
        if (!component && i == segments.size() - 1)
            return;
    }
    if (!component)
        return;
    const char* qtProperty = PropertyFor(component, property);
    if (!qtProperty)
        return;
    auto& cache = State().SourceTexts;
    // The property name is lowered because PropertyFor ignores case; "Caption" and "caption" must
    // share one source text.
    const auto key = qMakePair(static_cast<const QObject*>(component), property.toLower());
    const bool cached = cache.contains(key);
    // On the first visit the property's current text is taken as the source, so it must still be
    // the English one then.
    const QString source = cached ? cache.value(key) : component->property(qtProperty).toString();
    const QString translation = LanguageLookup(QStringLiteral("Static"), source, source);
    if (translation.isEmpty())
        return;
    // Also reached when the language has no entry, as the lookup then returns the source. Writing
    // it back restores English after a language that did have one.
    if (!cached) {
        cache.insert(key, source);
        // Forget the entry when the component goes, so that a new object at
        // the same address does not inherit its source text.
        QObject::connect(component, &QObject::destroyed, [key] { State().SourceTexts.remove(key); });
    }
    SetPropertyText(component, qtProperty, translation);
}

namespace {

// The English text of an action, and beside it the text it was last seen or set with. While the
// second equals the action's text, the first is still valid.
constexpr const char* ActionSource = "orvSourceText";
constexpr const char* ActionShown = "orvShownText";

// The source texts by their translation under the language loaded now.
QHash<QString, QString> SourcesByTranslation()
{
    QHash<QString, QString> sources;
    const auto& storage = State().Storage;
    if (!storage)
        return sources;
    TStringList lines;
    storage->ReadSectionValues(kTranslated, lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const QString& line = lines[i];
        const qsizetype separator = line.indexOf(u'=');
        // A line with an empty key or translation is skipped, matching LanguageLookup, which
        // treats an empty value as no translation.
        if (separator <= 0 || separator + 1 == line.size())
            continue;
        // Gets the same line break replacement as TranslateText, or texts with breaks would not
        // match what the actions show.
        QString translation = line.mid(separator + 1);
        translation.replace(QStringLiteral("\\n"), QStringLiteral("\r"));
        // The first line of a text wins, as in the lookup.
        if (!sources.contains(translation))
            sources.insert(translation, line.left(separator));
    }
    return sources;
}

} // namespace

void RememberActionSources(QObject* root)
{
    if (!root)
        return;
    const QHash<QString, QString> sources = SourcesByTranslation();
    for (QAction* action : root->findChildren<QAction*>()) {
        const QString text = action->text();
        // Text that equals the noted one already has its source; looking it up again could pick
        // another source with the same translation.
        if (text.isEmpty() || action->property(ActionShown).toString() == text)
            continue;
        // A text that is nobody's translation becomes its own source, which covers English texts
        // and file names alike.
        action->setProperty(ActionSource, sources.value(text, text));
        action->setProperty(ActionShown, text);
    }
}

void TranslateActions(QObject* root)
{
    if (!root)
        return;
    for (QAction* action : root->findChildren<QAction*>()) {
        const QVariant source = action->property(ActionSource);
        // An action never noted, or given a new text since, is left alone because its stored
        // source no longer describes what it shows.
        if (!source.isValid() || action->property(ActionShown).toString() != action->text())
            continue;
        const QString text = TranslateText(source.toString());
        action->setText(text);
        // Must follow each change of text, or the next TranslateActions would take the action for
        // one changed elsewhere and skip it.
        action->setProperty(ActionShown, text);
    }
}

void TranslateForm(QObject* form)
{
    // Paths are resolved from the top-level widgets by name, so the form has to be one of them and
    // carry an object name.
    for (const QString& path : CollectTranslatablePaths(form))
        TranslatePath(path);
}
