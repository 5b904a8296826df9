/*
 * Turns the sizes of the key images into a playable keyboard, maps pointer positions to a note and
 * velocity, and paints held keys and the quantize buttons. computeGeometry fills the key offsets,
 * widths, button squares and the loaded flag that hit testing and drawing read, so it must run
 * again after a change of bounds, graphics or layout property. Presses and drags go through noteAt
 * and leave by send as a key value followed by a velocity value. Port values come back through
 * parameterValueChanged, while onTimer polls the meters and the map of held keys and asks for a
 * repaint on a change. The quantize mask holds one bit per semitone, toggled by a button or
 * replaced by scaleMask from the menu.
 */
#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"
#include "AM_View/GuiObject/AM_MenuTag.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Keyboards/AM_KeyboardTables.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using namespace AM_KeyboardTables;

const int32_t kMeterTypes[] = {AM_ParamTypeMeter};
const int32_t kValueTypes[] = {AM_ParamTypeInteger};
const int32_t kMapTypes[] = {AM_ParamTypeRawData};
// The leading numbers match the PORT_ constants of the class, which the switch in
// parameterValueChanged and the calls to send rely on.
const PortDefinition kPorts[] = {
    {0, "KeyMeter", 1, kMeterTypes},    {1, "VelMeter", 1, kMeterTypes},   {2, "InternalKey", 1, kValueTypes},
    {3, "InternalVel", 1, kValueTypes}, {4, "KeyPressed", 1, kMapTypes},   {5, "QuantizeBits", 1, kValueTypes},
};
const char kColourSlots[][32] = {"Background", "Border", "Value", "Quantize"};
// The order is fixed by the GRAPHIC_ constants: the twelve key images start at index 4 and follow
// the semitones from C, because the code looks them up as GRAPHIC_KEY + s.
const char kGraphicSlots[][32] = {"KeyboardBackground", "KeyboardValue", "KeyboardHandle", "key_wp",
                                  "key_cp",             "key_csp",       "key_dp",         "key_dsp",
                                  "key_ep",             "key_fp",        "key_fsp",        "key_gp",
                                  "key_gsp",            "key_ap",        "key_asp",        "key_hp"};
// Entry i belongs to blackKeyCentre[i] and BLACK_SEMITONE[i]. The same strings are the inspector
// rows and the keys in the layout script, so a renamed entry no longer matches scripts already
// written.
const char* const kCentreNames[5] = {"cs_pos_norm", "ds_pos_norm", "fs_pos_norm", "gs_pos_norm", "as_pos_norm"};
// Both the scale menu and the edit menu tag their entries with this command, and their arguments
// overlap: argument 1 is the Minor scale in one and "vertical" in the other. handleMenuCommand
// tells them apart by menuTag.
constexpr int32_t kOwnCommand = 5;
constexpr int32_t kVerticalEntry = AM_MenuTag::make(kOwnCommand, 1);
constexpr int32_t kNoteOffEntry = AM_MenuTag::make(kOwnCommand, 2);

// A rectangle without width never matches, which is how a button whose key image is missing stays
// unclickable. Both edges count as inside, so a point on an edge shared by two buttons matches
// both, and the caller has to settle on one.
bool contains(const Rect& r, float x, float y)
{
    return r.width > 0.0f && r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// The whole number a port value stands for, inside the int range (NaN 0).
int32_t wholeOf(float v)
{
    if (!std::isfinite(v)) {
        return 0;
    }
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. The work is done in double because both
    // int limits are exact there, and the clamp comes before the cast because casting an
    // out-of-range value is undefined.
    return static_cast<int32_t>(std::clamp(std::floor(static_cast<double>(v) + 0.5), -2147483648.0, 2147483647.0));
}

} // namespace

// Each pattern lists the steps from one note to the next: H is one semitone, W is two, and a digit
// multiplies the step after it, so "3H" is three semitones. Other characters are skipped by
// scaleMask. The position in the table is also the argument of the menu entry, so the order ties
// names to results.
const AM_View_KeyboardV2::Scale AM_View_KeyboardV2::SCALES[SCALE_COUNT] = {
    {"Chromatic", "H-H-H-H-H-H-H-H-H-H-H-H"},
    {"Minor", "W-H-W-W-H-W-W"},
    {"Melodic Minor", "W-H-W-W-W-W-H "},
    {"Harmonic Minor", "W-H-W-W-H-3H-H"},
    {"Minor Pentatonic", "3H-W-W-3H-W"},
    {"Blues", "3H-W-H-H-3H-W"},
    {"Major", "W-W-H-W-W-W-H"},
    {"Major Pentatonic", "W-W-3H-W-3H"},
    {"Phrygian Dominant", "H-3H-H-W-H-W-W"},
    {"Diminished", "H-W-H-W-H-W-H-W"},
    {"Dorian", "W-H-W-W-W-H-W"},
    {"Locrian", "H-W-W-H-W-W-W"},
    {"Lydian", "W-W-W-H-W-W-H"},
    {"Lydian Augmented", "W-W-W-W-H-W-H"},
    {"Mixolydian", "W-W-H-W-W-H-W"},
};

AM_View_KeyboardV2::AM_View_KeyboardV2(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 6, kPorts, 0, nullptr, 4, kColourSlots, 16, kGraphicSlots, true);
}

AM_ViewControl* AM_View_KeyboardV2::create(AM_ViewManBase* owner, const float rect[4])
{
    auto* made = new AM_View_KeyboardV2(owner, rect);
    // The constructor does no layout, so the first attempt is made here. If the images are not
    // usable yet, the control stays not loaded until a later call succeeds.
    made->computeGeometry();
    return made;
}

int32_t AM_View_KeyboardV2::getPropertyNames(PropertyEntry* out)
{
    if (scriptPass) {
        // Its script lines are its own (see writeLayoutProperties).
        return AM_ViewControl::getPropertyNames(out);
    }
    const float defaults[5] = {0.13f, 0.3f, 0.55f, 0.71f, 0.87f};
    // Each row carries the address of its member. The order of the rows follows kCentreNames.
    for (int32_t i = 0; i < 5; ++i) {
        out[i] = makePropertyRow(kCentreNames[i], PropertyEntry::FLOAT, &blackKeyCentre[i], 0, 1, defaults[i], 0.001f);
    }
    out[5] = makePropertyRow("velocityEffectOnAlpha", PropertyEntry::FLOAT, &velocityEffectOnAlpha, 0, 1, 0, 0.01f);
    // The base appends its rows behind the six above. The offset and the added count must both
    // change when a row is added, and the array must have room for both sets.
    return 6 + AM_ViewControl::getPropertyNames(out + 6);
}

void AM_View_KeyboardV2::reportNotLoaded()
{
    // Said where it matters (a drawing or a press), once until the images come.
    if (!reportedMissing) {
        // computeGeometry clears this flag on success, so images that are lost later are reported
        // once more.
        reportedMissing = true;
        logMessage("%s: the keyboard needs the graphics \"%s\" and \"%s\" with a size; it draws its background "
                   "only and takes no input",
                   name, kGraphicSlots[GRAPHIC_BACKGROUND], kGraphicSlots[GRAPHIC_TOP_KEY]);
    }
}

// On failure only the loaded flag changes and the earlier measurements stay in place, so callers
// must check loaded before they trust them.
bool AM_View_KeyboardV2::computeGeometry()
{
    AM_Graphic* image = getGraphic(GRAPHIC_BACKGROUND);
    AM_Graphic* topKey = getGraphic(GRAPHIC_TOP_KEY);
    const float imageWidth = image ? image->getWidth() : 0.0f;
    const float keyWidth = topKey ? topKey->getWidth() : 0.0f;
    const float keyHeight = topKey ? topKey->getHeight() : 0.0f;
    loaded = imageWidth >= 1.0f && keyWidth >= 1.0f && keyHeight >= 1.0f && std::isfinite(imageWidth) &&
             std::isfinite(keyWidth) && std::isfinite(keyHeight) && keysHeight() > 0.0f;
    if (!loaded) {
        return false;
    }
    reportedMissing = false;
    // One factor scales all key images, chosen so that the top key's image fills the height of the
    // keys. With a key image of 20 x 216, a background 720 wide and keys 108 high, the scale is
    // 0.5, a white key is 10 wide and an octave 70.
    graphicScale = keysHeight() / keyHeight;
    // The limit keeps the cast to int in range for extreme image sizes. In the example 720 / 20
    // gives 36 white keys, 36 / 7 gives 5 whole octaves, and 12 * 5 + 1 gives 61 keys.
    backgroundWhiteKeys = static_cast<int32_t>(std::min(imageWidth / keyWidth, 1e6f));
    keyCount = std::min(12 * (backgroundWhiteKeys / 7) + 1, MAX_KEYS);
    whiteKeyWidth = keyWidth * graphicScale;
    octaveWidth = 7.0f * whiteKeyWidth;
    if (AM_Graphic* black = getGraphic(GRAPHIC_BLACK_WIDTH)) {
        blackKeyWidth = black->getWidth() * graphicScale;
    }
    for (int32_t i = 0; i < 7; ++i) {
        keyLeft[WHITE_SEMITONE[i]] = static_cast<float>(i) * whiteKeyWidth;
    }
    for (int32_t i = 0; i < 5; ++i) {
        // The centre is a fraction of the octave's width, so it survives resizing. With an octave
        // of 70, a centre of 0.13 and a black key 6 wide, the left edge is 9.1 - 3 = 6.1.
        // blackKeyWidth must be set before this loop.
        keyLeft[BLACK_SEMITONE[i]] = blackKeyCentre[i] * octaveWidth - blackKeyWidth / 2.0f;
    }
    // The default 0, NaN and anything else outside the open range 0 to 1 fall back to 0.65. Keys
    // 108 high then give black keys of 70, as 70.2 is cut to a whole number.
    const float r = relHeightSeparation > 0.0f && relHeightSeparation < 1.0f ? relHeightSeparation : 0.65f;
    blackKeyHeight = std::trunc(keysHeight() * r);
    for (int32_t s = 0; s < 12; ++s) {
        AM_Graphic* g = getGraphic(GRAPHIC_KEY + s);
        if (!g) {
            // An empty rectangle replaces any earlier one, so contains refuses a button whose
            // image has gone.
            buttons[s] = Rect{};
            continue;
        }
        const float width = isWhite(s) ? whiteKeyWidth : blackKeyWidth;
        const float height = g->getHeight() * graphicScale;
        if (quantizeRowHeight > 0.0f) {
            // Twelve equal cells across the first octave, in pitch order.
            const float cell = octaveWidth / 12.0f;
            // The button is a square limited by both the cell and the strip, then centred in both
            // directions. An octave of 70 has cells of about 5.8, so a strip 20 high still gets
            // buttons about 5.8 wide.
            const float side = std::min(cell, quantizeRowHeight);
            buttons[s] = Rect{cell * static_cast<float>(s) + (cell - side) / 2.0f,
                              keysHeight() + (quantizeRowHeight - side) / 2.0f, side, side};
        } else {
            buttons[s] = Rect{keyLeft[s], height - width, width, width};
        }
    }
    return true;
}

// A strip as high as the control or higher is not subtracted, so the keys keep a positive height.
// A control 108 high with a strip of 20 leaves 88.
float AM_View_KeyboardV2::keysHeight() const
{
    return quantizeRowHeight > 0.0f && quantizeRowHeight < bounds[3] ? bounds[3] - quantizeRowHeight : bounds[3];
}

Rect AM_View_KeyboardV2::quantizeButton(int32_t s) const
{
    const Rect& b = buttons[std::clamp(s, 0, 11)];
    return Rect{bounds[0] + b.x, bounds[1] + b.y, b.width, b.height};
}

void AM_View_KeyboardV2::boundsChanged()
{
    AM_ViewControl::boundsChanged();
    computeGeometry();
}

// Finds the octave, reduces x to an offset inside it, then picks the semitone. With white keys 10
// wide, black keys 70 high and keys 108 high, the point (85, 100) lies in octave 1 at offset 15,
// which is the second white key: note 12 * (1 + 3) + 2 = 50, velocity 127 * 100 / 108 cut to 117.
AM_View_KeyboardV2::NoteAt AM_View_KeyboardV2::noteAt(float x, float y) const
{
    const int32_t octaves = keyCount / 12;
    int32_t octave = 0;
    if (octaveWidth > 0.0f && x >= octaveWidth) {
        octave = static_cast<int32_t>(std::min(std::floor(x / octaveWidth), static_cast<float>(octaves)));
        x -= static_cast<float>(octave) * octaveWidth;
    }
    // B is the answer when no test below matches, which covers the stretch right of the last black
    // key.
    int32_t semitone = 11;
    const bool topKey = octave == octaves;
    // Below the black keys only white keys exist, so a division is enough. The top C has no black
    // neighbour, so its whole height is treated the same way.
    if (y > blackKeyHeight || (x < whiteKeyWidth && topKey)) {
        semitone = WHITE_SEMITONE[std::clamp(static_cast<int32_t>(x / whiteKeyWidth), 0, 6)];
    } else {
        // The tests run from left to right and depend on it. A white key stops at the left edge of
        // the next key, and the part hidden under the black key before it has already been claimed
        // by that black key's test. Testing D before C sharp would give D the right side of C
        // sharp.
        auto inWhite = [&](int32_t s) { return x >= keyLeft[s] && x <= keyLeft[s] + whiteKeyWidth; };
        auto inBlack = [&](int32_t s) { return x >= keyLeft[s] && x <= keyLeft[s] + blackKeyWidth; };
        if (inWhite(0) && x < keyLeft[1]) {
            semitone = 0;
        } else if (inBlack(1)) {
            semitone = 1;
        } else if (inWhite(2) && x < keyLeft[3]) {
            semitone = 2;
        } else if (inBlack(3)) {
            semitone = 3;
        } else if (inWhite(4) && x < keyLeft[5]) {
            semitone = 4;
        } else if (inWhite(5) && x < keyLeft[6]) {
            semitone = 5;
        } else if (inBlack(6)) {
            semitone = 6;
        } else if (inWhite(7) && x < keyLeft[8]) {
            semitone = 7;
        } else if (inBlack(8)) {
            semitone = 8;
        } else if (inWhite(9) && x < keyLeft[10]) {
            semitone = 9;
        } else if (inBlack(10)) {
            semitone = 10;
        }
    }
    // Keys end at the top C: nothing to its right plays above it.
    int32_t note = 12 * (octave + 3) + semitone;
    const int32_t top = FIRST_NOTE + keyCount - 1;
    if (note > top) {
        note = top;
        // The semitone is reset with the note, so the velocity below is measured over a white
        // key's full height.
        semitone = 0;
    }
    const float span = isWhite(semitone) ? keysHeight() : blackKeyHeight;
    // Halfway down a black key 70 high, y = 35 gives 63.5, cut to 63. A y above or below the key
    // is clamped to 0 or 127.
    const double raw = span > 0.0f ? std::trunc(127.0 * y / span) : 0.0;
    return {std::clamp(note, 0, 127), static_cast<int32_t>(std::clamp(raw, 0.0, 127.0))};
}

void AM_View_KeyboardV2::send(int32_t port, float value)
{
    setPortValue(port, &value);
}

bool AM_View_KeyboardV2::play(const float point[2])
{
    const NoteAt hit = noteAt(point[0] - bounds[0], point[1] - bounds[1]);
    if (!getPortParameter(PORT_INTERNAL_KEY) || !getPortParameter(PORT_INTERNAL_VEL)) {
        // Without both note ports nothing is sent, but the press still counts as handled.
        return true;
    }
    const bool held = isHeld(pressedKeys, hit.note);
    // The control's own note is released first unless the clicked key is that same note and is
    // held, since the zero velocity sent below already ends it. With 60 sounding, a click on a
    // free 64 sends 60 with 0, then 64 with its velocity; a click on a held 60 sends just 60 with
    // 0.
    if (internalVel > 0.5f && (!held || static_cast<int32_t>(internalKey) != hit.note)) {
        internalVel = 0.0f;
        send(PORT_INTERNAL_KEY, internalKey);
        send(PORT_INTERNAL_VEL, 0.0f);
    }
    send(PORT_INTERNAL_KEY, static_cast<float>(hit.note));
    send(PORT_INTERNAL_VEL, held ? 0.0f : static_cast<float>(hit.velocity));
    return true;
}

bool AM_View_KeyboardV2::mouseDown(const float point[2], int32_t modifiers)
{
    if (!loaded) {
        reportNotLoaded();
        return false;
    }
    // handleMenuCommand later takes this index as the root of a chosen scale, so it must not keep
    // the button of an earlier press.
    clickedButton = -1;
    if (quantizeConnected) {
        // The search stops at the first hit, so a point on a shared edge belongs to the lower
        // semitone.
        for (int32_t s = 0; s < 12 && clickedButton < 0; ++s) {
            if (contains(quantizeButton(s), point[0], point[1])) {
                clickedButton = s;
            }
        }
    }
    const bool secondary = (modifiers & AM_InputModifier::CONTEXT) != 0;
    if (clickedButton < 0) {
        // The quantize strip under the keys plays nothing between its buttons.
        if (point[1] - bounds[1] >= keysHeight()) {
            return false;
        }
        return play(point);
    }
    if (!secondary) {
        // Flips one semitone and leaves the rest: button 2 turns 0xFF5 into 0xFF1. A 12-bit mask
        // fits a float exactly, so it passes through the port unchanged.
        quantizeMask ^= 1 << clickedButton;
        send(PORT_QUANTIZE, static_cast<float>(quantizeMask));
        return false;
    }
    if (!viewMan) {
        return false;
    }
    viewMan->openMenu(this, point, 0);
    for (int32_t i = 0; i < SCALE_COUNT; ++i) {
        // The scale's index travels in the tag and comes back in handleMenuCommand. Clear uses
        // 100, which lies beyond the scale indices.
        viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, i), SCALES[i].name, 0, AM_MenuTable::checkable(false), nullptr);
    }
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    viewMan->addMenuItem(0, AM_MenuTag::make(kOwnCommand, CLEAR_ARGUMENT), "Clear", 0, 0, nullptr);
    viewMan->addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
    const ParamDef* parameters[6] = {};
    for (int32_t p = 0; p < 6; ++p) {
        parameters[p] = getPortParameter(p);
    }
    buildLockMenu(0, viewMan, parameters, 6);
    return viewMan->runMenu(0, 0) != 0;
}

void AM_View_KeyboardV2::doubleClick(const float point[2], int32_t modifiers)
{
    // A double click acts as one more press: it plays a key or toggles a button again.
    mouseDown(point, modifiers);
}

// Moves the sounding note along with the pointer, for both drags and mouse-up. Only x is checked
// against the bounds; a y outside them merely ends up as a clamped velocity.
void AM_View_KeyboardV2::glide(const float point[2])
{
    if (!loaded || !(point[0] > bounds[0] && point[0] < bounds[0] + bounds[2])) {
        return;
    }
    const NoteAt hit = noteAt(point[0] - bounds[0], point[1] - bounds[1]);
    // Movement within the current key sends nothing, so a drag does not retrigger the note at each
    // step.
    if (static_cast<float>(hit.note) == internalKey) {
        return;
    }
    if (internalVel > 0.5f) {
        internalVel = 0.0f;
        send(PORT_INTERNAL_KEY, internalKey);
        send(PORT_INTERNAL_VEL, 0.0f);
    }
    // Stored before sending, so the next glide or mouse-up knows that a note is sounding.
    // internalKey, compared above, is assigned in parameterValueChanged.
    internalVel = static_cast<float>(hit.velocity);
    send(PORT_INTERNAL_KEY, static_cast<float>(hit.note));
    send(PORT_INTERNAL_VEL, internalVel);
}

void AM_View_KeyboardV2::mouseDrag(const float point[2])
{
    glide(point);
}

void AM_View_KeyboardV2::mouseUp(const float point[2])
{
    // The threshold of 0.5 tells a sounding note from velocity 0. With other values of controlMode
    // this release is skipped, and the note is left for a later press or glide to end.
    if (loaded && controlMode == 1 && internalVel > 0.5f) {
        internalVel = 0.0f;
        send(PORT_INTERNAL_KEY, internalKey);
        send(PORT_INTERNAL_VEL, 0.0f);
    }
    glide(point);
}

void AM_View_KeyboardV2::storeVelocity(float note, float value)
{
    // Only a note of the table: a port value outside 0..127 names none.
    if (std::isfinite(note) && note >= 0.0f && note < 128.0f && std::isfinite(value)) {
        // Stored as a fraction, so 64 becomes about 0.504, the form opacityOf blends with. The
        // range check has to precede the cast, which would otherwise index outside the table.
        velocities[static_cast<int32_t>(note)] = value / 127.0f;
    }
}

void AM_View_KeyboardV2::connectParameter(int32_t port, const ParamDef* p)
{
    if (port == PORT_QUANTIZE && p) {
        // This flag switches the buttons on: mouseDown, draw and drawLockMarker ignore them while
        // it is false.
        quantizeConnected = true;
    }
    AM_ViewControl::connectParameter(port, p);
}

void AM_View_KeyboardV2::parameterValueChanged(int32_t port, const void* value)
{
    // The key map is raw bytes and not a float, so its port must not reach the copy below. The
    // base still receives every port, and null values too.
    if (value && port != PORT_KEY_PRESSED) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        switch (port) {
        case PORT_KEY_METER: keyMeter = v; break;
        case PORT_VEL_METER:
            velMeter = v;
            // The velocity is filed under the note last seen on the key port, so the key has to
            // arrive before its velocity. The internal pair works the same way.
            storeVelocity(keyMeter, v);
            break;
        case PORT_INTERNAL_KEY: internalKey = v; break;
        case PORT_INTERNAL_VEL:
            internalVel = v;
            storeVelocity(internalKey, v);
            break;
        case PORT_QUANTIZE:
            quantizeMask = wholeOf(v);
            invalidate();
            break;
        default: break;
        }
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_KeyboardV2::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    bool changed = false;
    auto poll = [&](int32_t port, float& field) {
        if (const ParamDef* p = getPortParameter(port)) {
            const float now = bridge->readMeterValue(p->index);
            // Written as a negated equality so that NaN counts as a change. The results are
            // collected so that one tick asks for at most one repaint.
            changed |= !(field == now);
            field = now;
        }
    };
    poll(PORT_KEY_METER, keyMeter);
    poll(PORT_VEL_METER, velMeter);
    uint8_t map[16];
    // The local map is not initialised, so it may be used only when the read succeeds. After a
    // failed read the last known keys stay displayed.
    if (readKeyMap(bridge, getPortParameter(PORT_KEY_PRESSED), map)) {
        changed |= std::memcmp(map, pressedKeys, sizeof map) != 0;
        std::memcpy(pressedKeys, map, sizeof map);
    }
    if (changed) {
        invalidate();
    }
}

float AM_View_KeyboardV2::opacityOf(int32_t note) const
{
    const float e = velocityEffectOnAlpha;
    // Blends between full opacity and the note's velocity. An effect of 0 always gives 1; an
    // effect of 0.5 with a stored velocity of 0.504 gives 0.5 + 0.252 = 0.752.
    return (1.0f - e) + e * velocities[std::clamp(note, 0, 127)];
}

void AM_View_KeyboardV2::draw(AM_Context& context)
{
    const float x0 = bounds[0];
    const float y0 = bounds[1];
    uint8_t allKeys[16];
    std::memset(allKeys, 0xFF, sizeof allKeys);
    const uint8_t* held = pressedKeys;
    if (getState() & STATE_EDIT) {
        // In edit state the layout is recomputed at each drawing, so changed key centres show up
        // at once, and all keys are drawn as held to make their images visible.
        computeGeometry();
        held = allKeys;
    }
    if (AM_Graphic* image = getGraphic(GRAPHIC_BACKGROUND)) {
        image->draw(context, Rect{x0, y0, bounds[2], keysHeight()}, nullptr, nullptr, 1.0f, 0.0f, 1.0f);
    }
    if (!loaded) {
        reportNotLoaded();
        return;
    }
    AM_Colour::Rgba quantize{1.0f, 0.0f, 0.0f, 1.0f};
    if (AM_Colour* own = getColour(COLOUR_QUANTIZE)) {
        quantize = own->getRGBAf();
    }
    // The loop stops one key short because the top C has its own image and is drawn after it. With
    // 61 keys it covers notes 36 to 95.
    for (int32_t i = 0; i <= keyCount - 2; ++i) {
        const int32_t note = FIRST_NOTE + i;
        const int32_t s = note % 12;
        AM_Graphic* g = getGraphic(GRAPHIC_KEY + s);
        if (!g) {
            continue;
        }
        const Rect key{x0 + static_cast<float>(note / 12 - 3) * octaveWidth + keyLeft[s], y0,
                       isWhite(s) ? whiteKeyWidth : blackKeyWidth, g->getHeight() * graphicScale};
        if (isHeld(held, note)) {
            g->draw(context, key, nullptr, nullptr, 1.0f, 0.0f, opacityOf(note));
        }
        // Notes below 48 are the first octave, which gives one button per semitone. It is drawn
        // after its key's held image so that the image does not cover it.
        if (note < 48 && quantizeConnected) {
            const Rect b = quantizeButton(s);
            const Point c{b.x + b.width / 2.0f, b.y + b.height / 2.0f};
            // A set bit shows as a filled disc, a clear bit as a ring at half the colour's
            // opacity.
            if ((quantizeMask >> s) & 1) {
                context.setColourRGBA(quantize.red, quantize.green, quantize.blue, quantize.alpha);
                context.fillCircle(c, 5.0f);
            } else {
                context.setColourRGBA(quantize.red, quantize.green, quantize.blue, quantize.alpha * 0.5f);
                context.strokeCircle(c, 4.0f, 2.0f);
            }
        }
    }
    const int32_t top = FIRST_NOTE + keyCount - 1;
    AM_Graphic* topKey = getGraphic(GRAPHIC_TOP_KEY);
    if (topKey && isHeld(held, top)) {
        const Rect at{x0 + static_cast<float>(keyCount / 12) * octaveWidth, y0, topKey->getWidth() * graphicScale,
                      topKey->getHeight() * graphicScale};
        topKey->draw(context, at, nullptr, nullptr, 1.0f, 0.0f, opacityOf(top));
    }
}

void AM_View_KeyboardV2::drawLockMarker(AM_Context& context, const float[4])
{
    if (!quantizeConnected || !loaded) {
        return;
    }
    // The marker is placed over the row from the first to the last button instead of the rectangle
    // passed in. Its top and height are taken from the first button.
    const Rect first = quantizeButton(0);
    const Rect last = quantizeButton(11);
    const float row[4] = {first.x, first.y, last.x + last.width - first.x, first.height};
    AM_ViewControl::drawLockMarker(context, row);
}

// Walks the pattern to mark semitones above the root, then rotates the marks onto real semitones.
// Major marks 0, 2, 4, 5, 7, 9 and 11; with root 2 these become 2, 4, 6, 7, 9, 11 and 1, so the
// mask is 0xAD6. An unknown index gives an empty mask.
int32_t AM_View_KeyboardV2::scaleMask(int32_t index, int32_t root)
{
    if (index < 0 || index >= SCALE_COUNT) {
        return 0;
    }
    // Thirteen places, because a full pattern ends on 12, the root an octave up. The mask loop
    // reads only the first twelve.
    bool marks[13] = {true};
    int32_t p = 0;
    int32_t m = 1;
    for (const char* c = SCALES[index].pattern; *c && p <= 12; ++c) {
        if (*c == 'H' || *c == 'W') {
            p += (*c == 'H' ? 1 : 2) * m;
            if (p <= 12) {
                marks[p] = true;
            }
            // A multiplier applies to one step only, so it is reset after each H or W.
            m = 1;
        } else if (*c >= '2' && *c <= '9') {
            m = *c - '0';
        }
    }
    // The second modulo brings negative roots into 0 to 11: -1 becomes 11.
    const int32_t from = ((root % 12) + 12) % 12;
    int32_t mask = 0;
    for (int32_t q = 0; q < 12; ++q) {
        if (marks[q]) {
            mask |= 1 << ((from + q) % 12);
        }
    }
    return mask;
}

int32_t AM_View_KeyboardV2::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        menu.addMenuItem(0, kVerticalEntry, "vertical", 0, AM_MenuTable::checkable(false), nullptr);
        menu.addMenuItem(0, kNoteOffEntry, "NoteOffOnMouseUp", 0, AM_MenuTable::checkable(controlMode == 1), nullptr);
    });
}

bool AM_View_KeyboardV2::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                           const AM_MenuEntry& entry)
{
    const int32_t code = AM_MenuTag(entry.tag).code();
    const int32_t argument = AM_MenuTag(entry.tag).highBits();
    if (menuTag == 0 && code == kOwnCommand && (argument == CLEAR_ARGUMENT || argument < SCALE_COUNT)) {
        // The root is the button that opened the menu; the maximum turns -1, no button, into C.
        quantizeMask = argument == CLEAR_ARGUMENT ? 0 : scaleMask(argument, std::max(clickedButton, 0));
        send(PORT_QUANTIZE, static_cast<float>(quantizeMask));
        invalidate();
        return true;
    }
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && code == kOwnCommand) {
        if (argument == 2) {
            // Mode 0 becomes 1 and any other value becomes 0, so an unusual value from a script is
            // normalised by the first use of the entry.
            controlMode = controlMode == 0 ? 1 : 0;
        }
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}

void AM_View_KeyboardV2::writeLayoutProperties(std::FILE* file)
{
    scriptPass = true;
    AM_ViewControl::writeLayoutProperties(file);
    // The flag must drop again straight after the base call, or the inspector would keep losing
    // the control's own rows.
    scriptPass = false;
    for (int32_t i = 0; i < 5; ++i) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name, kCentreNames[i],
                     static_cast<double>(blackKeyCentre[i]));
    }
    std::fprintf(file, "\nPROPERTY control='%s' name='controlMode' id='0' value='%d'", name, controlMode);
    // Written under the same condition that computeGeometry uses to accept the ratio, so a value
    // that merely stands for the fallback is left out.
    if (relHeightSeparation > 0.0f && relHeightSeparation < 1.0f) {
        std::fprintf(file, "\nPROPERTY control='%s' name='RelHeightSeparation' id='0' value='%f'", name,
                     static_cast<double>(relHeightSeparation));
    }
    if (quantizeRowHeight > 0.0f) {
        std::fprintf(file, "\nPROPERTY control='%s' name='quantizeRow' id='0' value='%f'", name,
                     static_cast<double>(quantizeRowHeight));
    }
}

void AM_View_KeyboardV2::readLayoutProperty(const char* key, int32_t id, const char* value)
{
    if (key && value) {
        for (int32_t i = 0; i < 5; ++i) {
            if (std::strcmp(key, kCentreNames[i]) == 0) {
                blackKeyCentre[i] = propertyNumber(value);
            }
        }
        if (std::strcmp(key, "velocityEffectOnAlpha") == 0) {
            velocityEffectOnAlpha = propertyNumber(value);
        } else if (std::strcmp(key, "RelHeightSeparation") == 0) {
            relHeightSeparation = propertyNumber(value);
        } else if (std::strcmp(key, "controlMode") == 0) {
            controlMode = propertyWholeNumber(value);
        } else if (std::strcmp(key, "quantizeRow") == 0) {
            const float height = propertyNumber(value);
            // Negative, infinite and NaN heights become 0, which means no strip.
            quantizeRowHeight = std::isfinite(height) && height > 0.0f ? height : 0.0f;
        }
    }
    // Runs after every line, so the properties may arrive in any order and the layout still
    // matches those read so far.
    computeGeometry();
    invalidate();
    scriptPass = true;
    AM_ViewControl::readLayoutProperty(key, id, value);
    scriptPass = false;
}
