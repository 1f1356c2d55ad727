#pragma once
// What every tree shares and the free routines that trees, header, hints and
// the planner's time chart use: the check image lists, the accessibility
// factory, alpha blending of 32-bit images and shortening text with an
// ellipsis.
#include "components/GridTrees/GridTreeTypes.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QAccessibleInterface;
class TCanvas;
class TImageList;

// --- Shared resources -----------------------------------------------------------------

// Builds the check image lists and installs the accessibility factory. The
// first tree calls it; it does nothing while the resources exist. They live
// until the application object goes (its post routine finalizes them, as
// pixmaps must not outlive it), so a later application builds them anew.
void InitializeSharedResources();
void FinalizeSharedResources();
bool SharedResourcesReady();

// Size of every image of the shared check lists, and how many each holds.
constexpr int CheckImageSize = 16;
constexpr int CheckImageCount = 25;

// Layout of each check list: index 0 is empty; then six groups of four
// images (normal, hot, pressed, disabled): radio button unchecked (1-4),
// radio button checked (5-8), check box unchecked (9-12), checked (13-16),
// mixed (17-20), push button (21-24).
enum TCheckImageGroup : int
{
    cigRadioUnchecked,
    cigRadioChecked,
    cigBoxUnchecked,
    cigBoxChecked,
    cigBoxMixed,
    cigButton,
};
enum TCheckImageVariant : int
{
    civNormal,
    civHot,
    civPressed,
    civDisabled,
};
constexpr int CheckImageIndex(TCheckImageGroup group, TCheckImageVariant variant)
{
    return 1 + 4 * group + variant;
}

// The shared list for a kind; nullptr for ckCustom and for any other value,
// and before InitializeSharedResources.
const TImageList* SharedCheckImages(TCheckImageKind kind);

// --- Alpha blending ---------------------------------------------------------------------

enum TAlphaBlendMode : uint8_t
{
    abConstant,          // one alpha for all pixels
    abPerPixel,          // each source pixel's own alpha
    abMaster,            // each source pixel's alpha scaled by the constant alpha
    abConstantWithColor, // the destination tinted with one colour; no source
};

// Blends the pixels of `r` in `source` onto `destination` at `target`, byte by
// byte (blue, green, red and alpha alike), with S the source byte, D the
// destination byte and A the alpha (0..256):
//   abConstant, abPerPixel, abMaster: D := clamp(((S*A + D*(256-A)) >> 8) + bias, 0, 255)
//   abConstantWithColor: D := (D*(256-A) + C*A) >> 8, C the byte of `bias` read
//     as a colour $00BBGGRR (alpha byte 0); `r` lies in the destination and
//     neither `source` nor `target` is used.
// Both images must be non-premultiplied Format_ARGB32 (other formats fail the
// assertion "Alpha blending error: bitmap must use 32 bpp.", a null image
// "Alpha blending DC error: no bitmap available."). The rectangles are clipped
// to both images and the constant alpha is clamped to 0..256, so no caller
// can reach memory outside an image. The alpha byte is blended like the
// colour bytes; paint an image whose alpha does not matter as Format_RGB32.
void AlphaBlend(const QImage* source, QImage& destination, const QRect& r, const QPoint& target, TAlphaBlendMode mode,
                int constantAlpha, int bias);

// --- Text ----------------------------------------------------------------------------------

// The longest prefix of `s` that fits into `width` pixels together with an
// ellipsis ("..." measured in the canvas font when `ellipsisWidth` is 0),
// followed by "...". Empty for an empty text, a width of 0 or less, or a
// width not larger than the ellipsis. Meant for a text that does not fit: at
// least its last character goes. A surrogate pair is never cut in two.
QString EllipsizeText(TCanvas& canvas, const QString& s, int width, int ellipsisWidth = 0);

// --- Accessibility ------------------------------------------------------------------------

class TBaseGridTree;

// Supplies accessibility objects for trees. None is registered by the
// program itself, so a tree normally gets the toolkit's own.
class IVTAccessibleProvider
{
public:
    virtual ~IVTAccessibleProvider() = default;
    virtual QAccessibleInterface* CreateIAccessible(TBaseGridTree* tree) = 0;
};

// Answers the toolkit's requests for a tree's accessibility object. The
// toolkit asks once per object and keeps the answer, so the answer is always
// the one for a tree that has none yet: the first provider's object.
class TVTAccessibilityFactory
{
public:
    QAccessibleInterface* CreateIAccessible(TBaseGridTree* tree);
    void RegisterAccessibleProvider(IVTAccessibleProvider* provider);
    void UnRegisterAccessibleProvider(IVTAccessibleProvider* provider);

private:
    std::vector<IVTAccessibleProvider*> FProviders;
};

// The one factory of the process.
TVTAccessibilityFactory& AccessibilityFactory();
