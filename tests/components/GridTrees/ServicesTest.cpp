/*
 * Checks three services of the tree component through their public entry points: blending of
 * images, shortening of text with an ellipsis, and the accessibility objects handed to Qt. The
 * blending tests are tables, where each case builds fresh images, calls AlphaBlend once and
 * compares the resulting pixels with values written out by hand. The shortening tests measure text
 * on the same canvas they pass to EllipsizeText, so the expected widths follow the font rather
 * than fixed numbers. The accessibility test works on a factory shared by the whole process, so a
 * provider is registered only for the length of a block.
 */
#include "TestTree.h"
#include "components/GridTrees/GridTreeAccessible.h"
#include "components/GridTrees/GridTreeServices.h"
#include "platform/Canvas.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleWidget>

#include <string>

namespace {

QImage Filled(int width, int height, QRgb pixel)
{
    QImage image(width, height, QImage::Format_ARGB32);
    // QImage leaves new pixels undefined, so the fill is needed. For a 32-bit format the value is
    // stored as it is, fourth byte included.
    image.fill(pixel);
    return image;
}

// A source whose every pixel tells where it came from.
QImage CoordinateSource(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Red carries the column and green the row, so pixel (2, 1) becomes 0xFF21115A. No pixel
        // is 0, so a copied one cannot be mistaken for a cleared destination. The positions stay
        // distinct up to 15 each way, where 0x10 * 15 + 1 is 241; beyond that a byte would wrap.
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba(0x10 * x + 1, 0x10 * y + 1, 0x5A, 0xFF));
    }
    return image;
}

} // namespace

// One pixel blended: the arithmetic of every mode, byte by byte (the fourth
// byte like the others), with the alpha and bias at and beyond their ends.
TEST(AlphaBlend, ArithmeticTable)
{
    struct Case
    {
        const char* Name;
        TAlphaBlendMode Mode;
        // A weight out of 256, not 255, held to the range 0 to 256. abPerPixel does not use it:
        // the cases give 0 and 256 and the source alpha still decides. abMaster multiplies the
        // two, so 0x80 with 128 gives 0x80 * 128 / 256 = 0x40.
        int Alpha;
        // Added to each byte after mixing, then held to 0 to 255. abConstantWithColor instead
        // reads it as the colour to blend in: 0x00112233 has red 0x33, green 0x22 and blue 0x11,
        // so half way over 0xFF000000 gives 0x7F191108. The fourth byte falls too, because the
        // colour brings 0 for it.
        int Bias;
        QRgb Source;
        QRgb Destination;
        QRgb Expected;
    };
    // With weight a, a byte becomes (source * a + destination * (256 - a)) / 256, rounded down.
    // For the average, 0x80 over 0xFF at 128 is 191.5, hence 0xBF. Per pixel, a is the source
    // alpha: 0x40 over opaque blue gives red 255 * 64 / 256 = 63 (0x3F) and blue 255 * 192 / 256 =
    // 191 (0xBF). For saturation, 0xC8 + 100 is 300 and stops at 0xFF, while 0x1E - 50 stops at 0.
    const Case cases[] = {
        {"constant 256 copies the source", abConstant, 256, 0, 0x80402010, 0xFFC0A090, 0x80402010},
        {"constant 0 keeps the destination", abConstant, 0, 0, 0x80402010, 0xFFC0A090, 0xFFC0A090},
        {"constant 128 averages, rounding down", abConstant, 128, 0, 0x80402010, 0xFFC0A090, 0xBF806050},
        {"constant above 256 counts as 256", abConstant, 300, 0, 0x80402010, 0xFFC0A090, 0x80402010},
        {"negative constant counts as 0", abConstant, -5, 0, 0x80402010, 0xFFC0A090, 0xFFC0A090},
        {"bias -255 turns every byte to 0", abConstant, 128, -255, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000},
        {"bias +255 turns every byte to 255", abConstant, 128, 255, 0x00000000, 0x00000000, 0xFFFFFFFF},
        {"a positive bias saturates per byte", abConstant, 256, 100, 0x80C81E00, 0x00000000, 0xE4FF8264},
        {"a negative bias saturates per byte", abConstant, 256, -50, 0x80C81E00, 0x00000000, 0x4E960000},
        {"a bias far beyond a byte saturates alike", abConstant, 256, 100000, 0x01020304, 0x00000000, 0xFFFFFFFF},
        {"per pixel takes the source alpha", abPerPixel, 0, 0, 0x40FF0000, 0xFF0000FF, 0xCF3F00BF},
        {"per pixel with a transparent source", abPerPixel, 256, 0, 0x00FFFFFF, 0xFF102030, 0xFF102030},
        {"master scales the source alpha", abMaster, 128, 0, 0x80FF0000, 0xFF0000FF, 0xDF3F00BF},
        {"master at 256 is per pixel", abMaster, 256, 0, 0x40FF0000, 0xFF0000FF, 0xCF3F00BF},
        {"master with bias", abMaster, 256, 16, 0x40FF0000, 0xFF0000FF, 0xDF4F10CF},
        {"colour: black at 50 darkens white to 205", abConstantWithColor, 50, 0, 0, 0xFFFFFFFF, 0xCDCDCDCD},
        {"colour: the bias is a colour $00BBGGRR", abConstantWithColor, 256, 0x0000FF, 0, 0xFF123456, 0x00FF0000},
        {"colour: half way to a colour", abConstantWithColor, 128, 0x00112233, 0, 0xFF000000, 0x7F191108},
        {"colour: alpha 0 keeps the destination", abConstantWithColor, 0, 0x00FFFFFF, 0, 0xFF123456, 0xFF123456},
        {"colour: alpha beyond 256 counts as 256", abConstantWithColor, 999, 0x00FFFFFF, 0, 0xFF123456, 0x00FFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage source = Filled(1, 1, c.Source);
        QImage destination = Filled(1, 1, c.Destination);
        AlphaBlend(&source, destination, QRect(0, 0, 1, 1), QPoint(0, 0), c.Mode, c.Alpha, c.Bias);
        EXPECT_EQ(destination.pixel(0, 0), c.Expected)
            << std::hex << "got " << destination.pixel(0, 0) << " want " << c.Expected;
    }
}

// Both rectangles are clipped to their images: the copy (alpha 256) lands
// exactly where source and destination overlap, from the right source pixels.
TEST(AlphaBlend, ClipsBothRectangles)
{
    struct Case
    {
        const char* Name;
        QRect R;
        QPoint Target;
        QRect ExpectedArea; // in the destination; empty when nothing is blended
        QPoint SourceOfAreaTopLeft;
    };
    // Clipping one rectangle moves the other by the same amount. In "left of the source" two
    // columns are missing on the left, so the copy starts at destination x 2 instead of 0. In
    // "target before the destination" the target (-3, -1) hides three columns and one row, so
    // destination (0, 0) shows source (3, 1) and one column by three rows remain.
    const Case cases[] = {
        {"inside both", QRect(1, 1, 2, 2), QPoint(0, 0), QRect(0, 0, 2, 2), QPoint(1, 1)},
        {"past the source's right and bottom", QRect(2, 2, 5, 5), QPoint(1, 0), QRect(1, 0, 2, 2), QPoint(2, 2)},
        {"left of the source", QRect(-2, 0, 4, 1), QPoint(0, 0), QRect(2, 0, 2, 1), QPoint(0, 0)},
        {"past the destination", QRect(0, 0, 4, 4), QPoint(2, 3), QRect(2, 3, 2, 1), QPoint(0, 0)},
        {"target before the destination", QRect(0, 0, 4, 4), QPoint(-3, -1), QRect(0, 0, 1, 3), QPoint(3, 1)},
        {"huge rectangle", QRect(-1000, -1000, 5000, 5000), QPoint(-1000, -1000), QRect(0, 0, 4, 4), QPoint(0, 0)},
        {"rectangle outside the source", QRect(10, 10, 3, 3), QPoint(0, 0), QRect(), QPoint()},
        {"target outside the destination", QRect(0, 0, 4, 4), QPoint(4, 0), QRect(), QPoint()},
        {"empty rectangle", QRect(1, 1, 0, 2), QPoint(0, 0), QRect(), QPoint()},
        {"reversed rectangle", QRect(QPoint(3, 3), QPoint(1, 1)), QPoint(0, 0), QRect(), QPoint()},
    };
    const QImage source = CoordinateSource(4, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage destination = Filled(4, 4, 0);
        AlphaBlend(&source, destination, c.R, c.Target, abConstant, 256, 0);
        // Leads from a destination pixel to the source pixel it must show. For the cases with an
        // empty area it is (0, 0) and goes unused, since an empty rectangle contains no point.
        const QPoint shift = c.SourceOfAreaTopLeft - c.ExpectedArea.topLeft();
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Pixels outside the area must still hold the 0 they were filled with, so a blend
                // that writes too much fails just like one that writes too little.
                const QRgb want = c.ExpectedArea.contains(x, y) ? source.pixel(QPoint(x, y) + shift) : 0;
                ASSERT_EQ(destination.pixel(x, y), want) << "at " << x << "," << y;
            }
        }
    }
}

// This mode needs no source, so null is accepted, and the rectangle lies in the destination: the
// target point (50, 50) has no effect. Columns and rows -1 to 1 are asked for, which leaves the 2
// by 2 pixels at the top left. They become 0 rather than opaque black, because the fourth byte is
// blended too.
TEST(AlphaBlend, ColourModeClipsItsRectangleToTheDestination)
{
    QImage destination = Filled(4, 4, 0xFFFFFFFF);
    AlphaBlend(nullptr, destination, QRect(-1, -1, 3, 3), QPoint(50, 50), abConstantWithColor, 256, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            ASSERT_EQ(destination.pixel(x, y), x < 2 && y < 2 ? 0u : 0xFFFFFFFFu) << "at " << x << "," << y;
    }
}

TEST(AlphaBlend, OnlyNonPremultiplied32BitImages)
{
    struct Case
    {
        const char* Name;
        QImage::Format SourceFormat;
        bool NullSource;
        QImage::Format DestinationFormat;
        const char* Message;
    };
    // Depth alone does not decide: the premultiplied format also has 32 bits per pixel but is
    // refused with the same message. A missing source has a message of its own.
    const Case cases[] = {
        {"24-bit source", QImage::Format_RGB888, false, QImage::Format_ARGB32,
         "Alpha blending error: bitmap must use 32 bpp."},
        {"24-bit destination", QImage::Format_ARGB32, false, QImage::Format_RGB888,
         "Alpha blending error: bitmap must use 32 bpp."},
        {"premultiplied destination", QImage::Format_ARGB32, false, QImage::Format_ARGB32_Premultiplied,
         "Alpha blending error: bitmap must use 32 bpp."},
        {"no source", QImage::Format_ARGB32, true, QImage::Format_ARGB32,
         "Alpha blending DC error: no bitmap available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QImage source(2, 2, c.SourceFormat);
        source.fill(Qt::red);
        QImage destination(2, 2, c.DestinationFormat);
        destination.fill(Qt::blue);
        // QImage shares its pixels until one copy is written to, so this keeps the old content
        // whatever happens to the destination.
        const QImage before = destination;
        try {
            AlphaBlend(c.NullSource ? nullptr : &source, destination, QRect(0, 0, 2, 2), QPoint(0, 0), abConstant, 128,
                       0);
            // Not fatal, so the comparison below and the remaining cases still run.
            ADD_FAILURE() << "no assertion";
        } catch (const EGridTreeAssertion& e) {
            EXPECT_EQ(e.Message().toStdString(), c.Message);
        }
        EXPECT_EQ(destination, before);
    }
}

// Shortening with DejaVu Sans, so that the widths are the same everywhere.
class ShortenText : public testing::Test
{
protected:
    QImage Image{300, 40, QImage::Format_ARGB32_Premultiplied};
    // Draws on Image and must therefore stay declared after it: members are built in order and
    // destroyed in reverse, so the canvas goes first.
    TCanvas Canvas{&Image};

    void SetUp() override
    {
        Canvas.Font().SetName(QStringLiteral("DejaVu Sans"));
        Canvas.Font().SetHeight(-13);
    }
    int Width(const QString& s) { return Canvas.TextWidth(s); }
};

// The result is the longest prefix that fits together with the ellipsis, but at most all
// characters except the last, since EllipsizeText does not check whether the whole text would have
// fitted. The width must exceed the ellipsis itself: one pixel more gives a bare "...", while an
// equal or smaller width gives an empty string.
TEST_F(ShortenText, ExactWidthKeepsThePrefixOnePixelLessDropsACharacter)
{
    const QString text = QStringLiteral("Planning board");
    const int ellipsis = Width(QStringLiteral("..."));
    ASSERT_GT(ellipsis, 0);
    struct Case
    {
        const char* Name;
        int Width;
        QString Expected;
    };
    const Case cases[] = {
        {"exactly five characters and the ellipsis", Width(text.left(5)) + ellipsis, text.left(5) + "..."},
        {"one pixel less", Width(text.left(5)) + ellipsis - 1, text.left(4) + "..."},
        {"exactly the longest prefix", Width(text.left(text.size() - 1)) + ellipsis,
         text.left(text.size() - 1) + "..."},
        {"room for everything still drops the last character", Width(text) + ellipsis + 50,
         text.left(text.size() - 1) + "..."},
        {"just more than the ellipsis", ellipsis + 1, QStringLiteral("...")},
        {"exactly the ellipsis", ellipsis, QString()},
        {"no width", 0, QString()},
        {"negative width", -4, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(EllipsizeText(Canvas, text, c.Width), c.Expected);
    }
    // A given ellipsis width replaces the measured one.
    EXPECT_EQ(EllipsizeText(Canvas, text, Width(text.left(3)) + 10, 10), text.left(3) + "...");
    // The given width of 10 counts as the ellipsis here, so the available 10 is not more than it
    // and nothing is returned.
    EXPECT_EQ(EllipsizeText(Canvas, text, 10, 10), QString());
    EXPECT_EQ(EllipsizeText(Canvas, QString(), 500), QString());
    // The last character goes even with plenty of room, and for a single character that leaves
    // only the ellipsis.
    EXPECT_EQ(EllipsizeText(Canvas, QStringLiteral("W"), 500), QStringLiteral("..."));
}

TEST_F(ShortenText, NeverCutsASurrogatePair)
{
    // "ab", a character outside the basic plane (two UTF-16 units), "cd".
    const QString text = QStringLiteral("ab") + QString::fromUcs4(U"\U0001D11E") + QStringLiteral("cd");
    // Units 2 and 3 form the pair, so left(4) ends just after it and left(3) would end in a lone
    // half.
    ASSERT_EQ(text.size(), 6);
    const int ellipsis = Width(QStringLiteral("..."));
    const int withPair = Width(text.left(4));
    EXPECT_EQ(EllipsizeText(Canvas, text, withPair + ellipsis), text.left(4) + "...");
    // Whatever a lone half would measure, the pair goes as a whole.
    for (int width = 0; width <= Width(text) + ellipsis + 2; ++width) {
        // Trying each width up to just past the full text reaches all the places where the cut can
        // fall, including the widths between "ab" and "ab" with the pair.
        SCOPED_TRACE(testing::Message() << "width " << width);
        const QString result = EllipsizeText(Canvas, text, width);
        EXPECT_TRUE(result.isValidUtf16());
        EXPECT_NE(result, text.left(3) + "...");
        if (!result.isEmpty()) {
            EXPECT_TRUE(result.endsWith(QStringLiteral("...")));
            EXPECT_TRUE(text.startsWith(result.chopped(3)));
            // The empty result is left out above because it is the answer for widths that cannot
            // hold even the ellipsis. Any other result must fit, with the prefix and the ellipsis
            // measured separately.
            EXPECT_LE(Width(result.chopped(3)) + ellipsis, width);
        }
    }
}

namespace {

// Answers with an accessibility object of its own and counts the requests.
class RecordingProvider : public IVTAccessibleProvider
{
public:
    int Requests = 0;
    TBaseGridTree* LastTree = nullptr;

    QAccessibleInterface* CreateIAccessible(TBaseGridTree* tree) override
    {
        ++Requests;
        LastTree = tree;
        // A new object for each request; once returned through a Qt query, it belongs to Qt's
        // accessibility cache. Its role is the same as that of the tree's own object, so the test
        // tells them apart by type.
        return new QAccessibleWidget(tree, QAccessible::Tree, QStringLiteral("provided"));
    }
};

// Keeps a provider registered for a scope, so that a failing test never
// leaves the process-wide factory with a dangling provider.
struct ProviderRegistration
{
    IVTAccessibleProvider* Provider;
    explicit ProviderRegistration(IVTAccessibleProvider* provider) : Provider(provider)
    {
        AccessibilityFactory().RegisterAccessibleProvider(provider);
    }
    ~ProviderRegistration() { AccessibilityFactory().UnRegisterAccessibleProvider(Provider); }
};

} // namespace

TEST(Accessibility, TheToolkitGetsTheProvidersObjectForATree)
{
    // Declared before the registration so that it outlives it: the factory holds a plain pointer.
    RecordingProvider provider;
    TestTree plain;
    // Without a provider the tree's own object serves, with a row per child.
    EXPECT_EQ(AccessibilityFactory().CreateIAccessible(&plain), nullptr);
    EXPECT_EQ(AccessibilityFactory().CreateIAccessible(nullptr), nullptr);
    QAccessibleInterface* standard = QAccessible::queryAccessibleInterface(&plain);
    ASSERT_NE(standard, nullptr);
    EXPECT_NE(dynamic_cast<TGridTreeAccessible*>(standard), nullptr);
    EXPECT_EQ(standard->role(), QAccessible::Tree);

    {
        ProviderRegistration registration(&provider);
        // A fresh tree is needed, because Qt keeps the object it once made for a widget and would
        // return the old one for plain without asking the provider.
        TestTree tree;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&tree);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::Tree);
        EXPECT_EQ(dynamic_cast<TGridTreeAccessible*>(iface), nullptr) << "the provider's object, not the tree's own";
        EXPECT_EQ(iface->object(), &tree);
        EXPECT_EQ(provider.LastTree, &tree);
        // Other widgets are not the factory's business.
        QWidget widget;
        QAccessible::queryAccessibleInterface(&widget);
        EXPECT_EQ(provider.Requests, 1);
    }
    TestTree after;
    QAccessible::queryAccessibleInterface(&after);
    // Still the single request from the block above: after unregistering, a new tree no longer
    // reaches the provider.
    EXPECT_EQ(provider.Requests, 1);
}
