/*
 * Filters preload and script messages for an image graphic, finds images by file name along a
 * sibling chain, and adjusts pixel buffers in place. Preloading runs on a counter that the sender
 * passes from graphic to graphic: a referenced, unloaded image raises it and loads itself while
 * the count is below the batch limit. The adjustment path first records whether the buffer has
 * transparency, then works on straight colour: one table for exposure, offset and gamma, then an
 * optional hue, saturation and value pass. The transparency flag decides both the unpremultiply
 * step before and the premultiply step after, so the two must stay paired.
 */
#include "graphics/AM_PngGraphic.h"

#include "graphics/AM_ColourMath.h"
#include "graphics/AM_PixelKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// A colour 0..1 as a byte, as the routine stores it: trunc(x * 255 + 0.5).
uint8_t toByte(double unit)
{
    // The added half makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128.
    const double scaled = unit * 255.0 + 0.5;
    // Written as a negated test so that NaN also ends up as 0 and never reaches the cast.
    if (!(scaled > 0.0)) {
        return 0;
    }
    return scaled >= 255.0 ? 255 : static_cast<uint8_t>(scaled);
}

double clampUnit(double value)
{
    return std::clamp(value, 0.0, 1.0);
}

// Straight colour for the adjustments, which work on unpremultiplied bytes.
void unpremultiplyAll(PixelBGRA* pixels, PixelBGRA* end)
{
    for (PixelBGRA* p = pixels; p != end; ++p) {
        // Alpha itself is left alone, because premultiplyAll needs the same value to scale the
        // channels back.
        p->blue = AM_PixelKernels::unpremultiply(p->alpha, p->blue);
        p->green = AM_PixelKernels::unpremultiply(p->alpha, p->green);
        p->red = AM_PixelKernels::unpremultiply(p->alpha, p->red);
    }
}

void premultiplyAll(PixelBGRA* pixels, PixelBGRA* end)
{
    for (PixelBGRA* p = pixels; p != end; ++p) {
        // The shift stands in for a division, and 127 rounds it: 200 at alpha 128 gives (25600 +
        // 127) >> 8 = 100.
        p->blue = static_cast<uint8_t>((p->blue * p->alpha + 127) >> 8);
        p->green = static_cast<uint8_t>((p->green * p->alpha + 127) >> 8);
        p->red = static_cast<uint8_t>((p->red * p->alpha + 127) >> 8);
    }
}

// Exposure (in thirds of a stop), offset and gamma through one table.
void applyToneTable(PixelBGRA* pixels, PixelBGRA* end, double exposure, double offset, double gammaExponent)
{
    // Three units double the value: exposure 3 gives a gain of 2, so byte 64 becomes 128 with no
    // offset and a gamma of 1.
    const double gain = std::pow(2.0, exposure / 3.0);
    // The floor keeps a zero or negative gamma sum from dividing by zero or turning the curve
    // round.
    const double exponent = 1.0 / std::max(0.001, gammaExponent);
    uint8_t table[256];
    for (int32_t i = 0; i < 256; ++i) {
        const double entry = std::trunc(std::pow((i * gain + offset) / 255.0, exponent) * 255.0 + 0.5);
        // A negative offset can make the base negative, and pow then yields NaN for a fractional
        // exponent; such entries become black. The clamp comes before the cast because an
        // out-of-range double to byte conversion is undefined.
        table[i] = std::isnan(entry) ? 0 : static_cast<uint8_t>(std::clamp(entry, 0.0, 255.0));
    }
    for (PixelBGRA* p = pixels; p != end; ++p) {
        p->blue = table[p->blue];
        p->green = table[p->green];
        p->red = table[p->red];
    }
}

// One pixel's hue turned by hueShift degrees, its saturation and value
// moved by the shifts in percent.
void shiftHsv(PixelBGRA* p, double hueShift, double saturationShift, double valueShift)
{
    float hue = 0.0f;
    float saturation = 0.0f;
    float brightness = 0.0f;
    // A grey pixel gets hue 0: a saturation shift turns it red-ish.
    AM_rgbToHsv(p->red / 255.0f, p->green / 255.0f, p->blue / 255.0f, hue, saturation, brightness);
    const double s = clampUnit(saturation + saturationShift * 0.01);
    const double v = clampUnit(brightness + valueShift * 0.01);
    // Without saturation the hue has no effect, so the pixel becomes a grey of the new value.
    if (!(s > 0.0)) {
        p->red = p->green = p->blue = toByte(v);
        return;
    }
    double shifted = hue + hueShift;
    if (shifted > 360.0) {
        shifted -= 360.0;
    }
    // Exactly 360 is the same hue as 0, so it goes to sector 0. Example: hue 300 turned by 90
    // gives 390, then 30, hence sector 0.5; at full saturation and value the pixel becomes 255,
    // 128, 0.
    const double sector = shifted < 360.0 ? shifted / 60.0 : 0.0;
    // Compared as a double: a huge or negative shift must not make
    // the integer conversion undefined.
    const double whole = std::trunc(sector);
    const double fraction = sector - whole;
    const double pp = clampUnit((1.0 - s) * v);
    const double qq = clampUnit((1.0 - s * fraction) * v);
    const double tt = clampUnit((1.0 - s * (1.0 - fraction)) * v);
    double r = v, g = pp, b = qq; // any other sector
    if (whole == 0.0) {
        r = v, g = tt, b = pp;
    } else if (whole == 1.0) {
        r = qq, g = v, b = pp;
    } else if (whole == 2.0) {
        r = pp, g = v, b = tt;
    } else if (whole == 3.0) {
        r = pp, g = qq, b = v;
    } else if (whole == 4.0) {
        r = tt, g = pp, b = v;
    }
    p->red = toByte(r);
    p->green = toByte(g);
    p->blue = toByte(b);
}

} // namespace

AM_PngGraphic::AM_PngGraphic(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
}

AM_PngGraphic::~AM_PngGraphic() = default;

void AM_PngGraphic::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    switch (type) {
    case AM_ControlMessage::WRITE_SCRIPT:
    case AM_ControlMessage::WRITE_FURTHER_SCRIPT:
        // An unreferenced image drops both script messages here instead of passing them to the
        // base class.
        if (referenceCount != 0) {
            AM_Graphic::handleMessage(sender, type, value, data);
        }
        break;
    case AM_ControlMessage::IMAGE_LOADED: {
        auto* counter = static_cast<int32_t*>(data);
        if (counter && wantsPreload() && *counter < PRELOAD_BATCH) {
            // Counted before loading, so a load that fails still uses up one place in the batch.
            ++*counter;
            load();
        }
        break;
    }
    default:
        AM_Graphic::handleMessage(sender, type, value, data);
        break;
    }
}

const char* AM_PngGraphic::getTypeName() const
{
    return "png";
}

void AM_PngGraphic::writeScript(std::FILE*) {}

int32_t AM_PngGraphic::getFrameCount() const
{
    return frameCount;
}

const char* AM_PngGraphic::getFileName() const
{
    return fileName;
}

AM_PngGraphic* AM_PngGraphic::findByFileName(const char* wanted)
{
    if (!wanted) {
        return nullptr;
    }
    for (AM_Tree* node = this; node; node = node->getNextSibling()) {
        // The chain may hold other kinds of graphic; the cast gives null for those and they are
        // passed over.
        auto* image = dynamic_cast<AM_PngGraphic*>(node);
        if (image && std::strcmp(image->fileName, wanted) == 0) {
            return image;
        }
    }
    return nullptr;
}

bool AM_PngGraphic::wantsPreload() const
{
    return referenceCount > 0 && !isLoaded();
}

void AM_PngGraphic::setFileName(const char* newFileName)
{
    // Clearing the whole buffer supplies the terminator, since strncpy adds none when it cuts a
    // long name. The argument must therefore not point into fileName itself.
    std::memset(fileName, 0, sizeof(fileName));
    if (newFileName) {
        std::strncpy(fileName, newFileName, sizeof(fileName) - 1);
    }
}

void AM_PngGraphic::applyAdjustments(PixelBGRA* pixels, int32_t pixelCount, float gamma)
{
    if (!pixels || pixelCount <= 0) {
        return;
    }
    const auto end = pixels + pixelCount;
    // Set before the early return below, so the flag is up to date even when no pixel changes.
    imageHasTransparency = std::any_of(pixels, end, [](const PixelBGRA& p) { return p.alpha != 255; });
    if (std::fabs(gamma - 1.0f) <= 0.001f && !hasAdjustments()) {
        return;
    }
    const double exposure = getInheritedAdjustment(EXPOSURE);
    const double offset = getInheritedAdjustment(OFFSET);
    const double gammaShift = getInheritedAdjustment(GAMMA);
    const double hueShift = getInheritedAdjustment(HUE);
    const double saturationShift = getInheritedAdjustment(SATURATION);
    const double valueShift = getInheritedAdjustment(VALUE);

    // The table and the hue pass are not linear, so they would give wrong colours on channels
    // already scaled by alpha.
    if (imageHasTransparency) {
        unpremultiplyAll(pixels, end);
    }
    applyToneTable(pixels, end, exposure, offset, gammaShift + static_cast<double>(gamma));
    // With all three shifts at zero the costly per-pixel conversion to hue and back is skipped.
    if (hueShift != 0.0 || saturationShift != 0.0 || valueShift != 0.0) {
        for (PixelBGRA* p = pixels; p != end; ++p) {
            shiftHsv(p, hueShift, saturationShift, valueShift);
        }
    }
    if (imageHasTransparency) {
        premultiplyAll(pixels, end);
    }
}
