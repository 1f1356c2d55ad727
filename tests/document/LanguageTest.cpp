/*
 * Checks how source texts are replaced by translations from a language file, both for single
 * strings and for whole Qt forms. The loaded language is shared state outside the fixture: Load
 * writes a temporary file and makes it current, and the free translation functions then read from
 * it. Each test therefore either loads its own content or closes the language first, and the
 * teardown closes it again so that the next test starts without one.
 */
#include "document/Language.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>

namespace {

// Writes a language file and loads it for the test's lifetime.
class LanguageFixture : public ::testing::Test
{
protected:
    QTemporaryDir Dir;

    // Writes the bytes unchanged, so content must be UTF-8 and bring its own line ends. A second
    // call truncates and rewrites the same file, then loads it over the current language. A failed
    // ASSERT_TRUE leaves only this function; the calling test goes on without the new language.
    void Load(const QByteArray& content)
    {
        const QString path = Dir.filePath(QStringLiteral("test.lng"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        LoadLanguage(path);
    }
    void TearDown() override { CloseLanguage(); }
};

} // namespace

TEST_F(LanguageFixture, WithoutALanguageTextsStayEnglishWithLineBreaks)
{
    CloseLanguage();
    EXPECT_EQ(TranslateText(QStringLiteral("first\\nsecond")), QStringLiteral("first\rsecond"));
    EXPECT_EQ(TranslateText(QString()), QString());
}

TEST_F(LanguageFixture, LookupIgnoresCaseAndEmptyTranslations)
{
    // The keys are in lower case while the first lookup uses capitals, which shows that case is
    // ignored. "empty=" has no translation and so falls back to its source text, just like the
    // missing key.
    Load("[translated]\r\nsave changes?=\xC3\x84nderungen speichern?\r\nempty=\r\nwith break=eins\\nzwei\r\n");
    struct Case
    {
        const char* source;
        QString expected;
    };
    const Case cases[] = {
        {"Save Changes?", QString::fromUtf8("Änderungen speichern?")},
        {"empty", QStringLiteral("empty")},
        {"missing", QStringLiteral("missing")},
        {"with break", QStringLiteral("eins\rzwei")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(TranslateText(QString::fromUtf8(c.source)), c.expected);
    }
}

TEST_F(LanguageFixture, FormatFillsPlaceholdersInOnePass)
{
    CloseLanguage();
    struct Case
    {
        const char* text;
        QStringList args;
        const char* expected;
    };
    // Placeholders are filled from left to right. With too few arguments the remaining %s stays in
    // the text, and surplus arguments are dropped.
    const Case cases[] = {
        {"set value (%s)", {"x"}, "set value (x)"},
        {"%s and %s", {"a"}, "a and %s"},
        {"%s", {"a", "b"}, "a"},
        {"%s then %s", {"%s", "b"}, "%s then b"}, // an argument holding %s is not filled again
        {"no placeholder", {"a"}, "no placeholder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TranslateFormat(QString::fromUtf8(c.text), c.args), QString::fromUtf8(c.expected));
    }
}

TEST_F(LanguageFixture, FormsAreTranslatedFromTheirSourceTexts)
{
    QWidget form;
    form.setObjectName(QStringLiteral("SetupForm"));
    form.setWindowTitle(QStringLiteral("Setup"));
    auto* button = new QPushButton(QStringLiteral("Apply"), &form);
    button->setObjectName(QStringLiteral("ApplyButton"));
    button->setToolTip(QStringLiteral("Apply the changes"));
    auto* separator = new QLabel(QStringLiteral("-"), &form);
    separator->setObjectName(QStringLiteral("Separator"));
    auto* named = new QLabel(QStringLiteral("NamedLabel"), &form);
    named->setObjectName(QStringLiteral("NamedLabel"));
    auto* action = new QAction(QStringLiteral("Apply"), &form);
    action->setObjectName(QStringLiteral("ActionApply"));
    auto* anonymous = new QWidget(&form);
    auto* hidden = new QPushButton(QStringLiteral("Apply"), anonymous); // under an unnamed parent
    hidden->setObjectName(QStringLiteral("Inner"));

    // Left out are the label with only "-", the label whose text equals its object name, the
    // action, and the button below a parent without a name, which has no complete path.
    const QStringList paths = CollectTranslatablePaths(&form);
    EXPECT_EQ(paths, (QStringList{QStringLiteral("SetupForm.ApplyButton.caption"),
                                  QStringLiteral("SetupForm.ApplyButton.hint"), QStringLiteral("SetupForm.caption")}));

    form.show(); // a top-level form is found by its name
    Load("[translated]\r\nApply=Anwenden\r\nApply the changes=\xC3\x84nderungen anwenden\r\nSetup=Einrichtung\r\n");
    TranslateForm(&form);
    EXPECT_EQ(button->text(), QStringLiteral("Anwenden"));
    EXPECT_EQ(button->toolTip(), QString::fromUtf8("Änderungen anwenden"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Einrichtung"));
    EXPECT_EQ(action->text(), QStringLiteral("Apply"));
    EXPECT_EQ(hidden->text(), QStringLiteral("Apply"));

    // Another language translates from the English source, not from German.
    Load("[translated]\r\nApply=Appliquer\r\n");
    TranslateForm(&form);
    EXPECT_EQ(button->text(), QStringLiteral("Appliquer"));
    // The second language has no entry for Setup, so the title returns to its source text instead
    // of keeping "Einrichtung".
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Setup"));
}
