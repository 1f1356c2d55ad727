// A new program window and the maker's links, with the process start and
// the desktop's link handler replaced by recorders.
#include "AnsweredForm.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

class TRecordingForm : public orvapp::TAnsweredForm
{
public:
    QStringList Calls;
    bool StartResult = true;
    void SaveSettings() override { Calls.append(QStringLiteral("save")); }
    bool StartDetachedProgram(const QString& program) override
    {
        Calls.append(QStringLiteral("start ") + program);
        return StartResult;
    }
    bool OpenUrl(const QUrl& url) override
    {
        Calls.append(QStringLiteral("open ") + url.toString());
        return true;
    }
};

TEST(HelpCommandsTest, ANewWindowStoresTheSettingsBeforeTheProgramStartsAgain)
{
    TRecordingForm form;
    form.NeuClick();
    const QStringList expected = {QStringLiteral("save"),
                                  QStringLiteral("start ") + QCoreApplication::applicationFilePath()};
    EXPECT_EQ(form.Calls, expected);
}

TEST(HelpCommandsTest, TheLinksOpenTheWebPageAndAMail)
{
    struct Case
    {
        void (TMainForm::*Command)();
        const char* Scheme;
    };
    const Case cases[] = {{&TMainForm::WebSiteClick, "https"}, {&TMainForm::Kontakt1Click, "mailto"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Scheme);
        TRecordingForm form;
        (form.*c.Command)();
        ASSERT_EQ(form.Calls.size(), 1);
        const QUrl url(form.Calls[0].mid(5));
        EXPECT_TRUE(form.Calls[0].startsWith(QStringLiteral("open ")));
        EXPECT_EQ(url.scheme(), QString::fromLatin1(c.Scheme));
        EXPECT_TRUE(url.isValid());
        EXPECT_FALSE(url.path().isEmpty());
    }
}

} // namespace
