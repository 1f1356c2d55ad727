// The view values a document carries (zoom, day width, chart font) are part
// of it: setting one is a change, reading them from a file is not.
#include "EditingTestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace orvdoc;

namespace {

TEST(DocumentViewValuesTest, ChangingAViewValueModifiesTheDocumentButReadingOneDoesNot)
{
    const TFormatSettingsScope settings(PinnedGermanSettings());
    const struct
    {
        const char* name;
        std::function<void(TMainFormDocument&)> set;
        bool modifies;
    } cases[] = {
        {"zoom", [](TMainFormDocument& d) { d.SetZoom(150); }, true},
        {"no zoom", [](TMainFormDocument& d) { d.SetZoom(0); }, false},
        {"day width", [](TMainFormDocument& d) { d.SetColumnWidth(12); }, true},
        {"font name", [](TMainFormDocument& d) { d.SetFontName(QStringLiteral("DejaVu Serif")); }, true},
        {"the same font name", [](TMainFormDocument& d) { d.SetFontName(d.FontName()); }, false},
        {"font size", [](TMainFormDocument& d) { d.SetFontSize(13); }, true},
        {"the same font size", [](TMainFormDocument& d) { d.SetFontSize(d.FontSize()); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TRecordingDocument document;
        document.ActionNewExecute(nullptr);
        ASSERT_FALSE(document.Modified());
        c.set(document);
        EXPECT_EQ(document.Modified(), c.modifies);
        EXPECT_EQ(document.BackupTimer().isActive(), c.modifies);
    }

    // A document whose every view value differs from a new one's, read into a new window.
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("view.orv"));
    {
        TRecordingDocument source;
        source.ActionNewExecute(nullptr);
        source.SetZoom(150);
        source.SetColumnWidth(12);
        source.SetFontName(QStringLiteral("DejaVu Serif"));
        source.SetFontSize(13);
        source.WriteDocument(fileName);
    }
    TRecordingDocument document;
    document.ActionNewExecute(nullptr);
    ASSERT_TRUE(document.ReadDocument(fileName));
    EXPECT_EQ(document.GetZoom(), 150);
    EXPECT_EQ(document.ColWidth(), 12);
    EXPECT_EQ(document.FontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(document.FontSize(), 13);
    EXPECT_FALSE(document.Modified());
    EXPECT_FALSE(document.Opening());
}

} // namespace
