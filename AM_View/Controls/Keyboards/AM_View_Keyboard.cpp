/*
 * Draws a piano keyboard and turns clicks into a note and a velocity, sent through two ports.
 * computeGeometry derives key widths and edges from keyCount and the bounds; noteAt and draw both
 * use them, so it has to run again when the bounds change. onTimer polls the two meters and the
 * held-key map and asks for a repaint if something differs. play consults that last polled map to
 * decide whether a click starts a note or ends one.
 */
#include "AM_View/Controls/Keyboards/AM_View_Keyboard.h"

#include "AM_View/AM_View_Interface.h"
#include "AM_View/Controls/Keyboards/AM_KeyboardTables.h"
#include "AM_View/Controls/Text/AM_TextControlSupport.h"
#include "AudioModulesFrame/AM_ParamDef.h"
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
const PortDefinition kPorts[] = {
    {0, "KeyMeter", 1, kMeterTypes},  {1, "VelMeter", 1, kMeterTypes}, {2, "InternalKey", 1, kValueTypes},
    {3, "InternalVel", 1, kValueTypes}, {4, "KeyPressed", 1, kMapTypes},
};
const char kColourSlots[][32] = {"Background", "Border", "Value"};
// The twelve slots from key_cp to key_hp must stay in semitone order, because draw picks a pressed
// key's picture by adding note % 12 to one base slot.
const char kGraphicSlots[][32] = {"KeyboardBackground", "KeyboardValue", "KeyboardHandle", "key_wp",
                                  "key_cp",             "key_csp",       "key_dp",         "key_dsp",
                                  "key_ep",             "key_fp",        "key_fsp",        "key_gp",
                                  "key_gsp",            "key_ap",        "key_asp",        "key_hp"};
// Black-key left edges in per cent of the octave (drawing) and the start of
// each white key's left line as a fraction of the height.
constexpr float kBlackEdgePercent[5] = {9.285714f, 25.0f, 51.42857f, 67.14286f, 82.14286f};
// C and F have no black key on their left, so their line runs the full height; the others start
// below the black keys, at the ratio blackKeyHeight also uses.
constexpr float kWhiteLineStart[7] = {0.0f, 0.65f, 0.65f, 0.0f, 0.65f, 0.65f, 0.65f};
constexpr int32_t kVerticalEntry = 5 | (1 << 16);

bool changedFloat(float& field, float now)
{
    // NaN is unequal to itself, so a NaN reading counts as a change on each call.
    const bool changed = !(field == now);
    field = now;
    return changed;
}

} // namespace

AM_View_Keyboard::AM_View_Keyboard(AM_ViewManBase* owner, const float rect[4])
    : AM_ViewControl(owner, rect)
{
    nameAfterType();
    setCreator(&create);
    registerColourGraphicSlots(0, 5, kPorts, 0, nullptr, 3, kColourSlots, 16, kGraphicSlots, true);
    computeGeometry();
}

AM_ViewControl* AM_View_Keyboard::create(AM_ViewManBase* owner, const float rect[4])
{
    return new AM_View_Keyboard(owner, rect);
}

void AM_View_Keyboard::computeGeometry()
{
    // Whole octaves, at most 12, plus a rest of 0..12 keys looked up in the tables. 61 keys give k
    // = 5 and r = 1, so 35 + 1 white and 25 + 0 black keys.
    const int32_t k = keyCount < 12 ? 0 : std::min(keyCount / 12, 12);
    const int32_t r = std::clamp(keyCount - 12 * k, 0, 12);
    octaveCount = k;
    whiteCount = 7 * k + WHITES_BELOW[r];
    blackCount = 5 * k + BLACKS_BELOW[r];
    whiteKeyWidth = whiteCount > 0 ? bounds[2] / static_cast<float>(whiteCount) : 0.0f;
    octaveWidth = 7.0f * whiteKeyWidth;
    // The clickable width is 2 units more than the width draw uses: an octave of 140 gives 11 + 2
    // = 13.
    blackKeyWidth = 7.85714f * octaveWidth * 0.01f + 2.0f;
    const float blackLeft[5] = {0.09285714f * octaveWidth, 0.25f * octaveWidth, 0.5142857f * octaveWidth,
                                0.6714286f * octaveWidth, 0.8214286f * octaveWidth};
    // Entry s is the left edge of semitone s along the top of the keys, and so the right edge of
    // semitone s - 1. White keys 20 wide put C sharp at 13..26, D at 26..35 and F at 60.
    keyEdges[0] = 0.0f;
    keyEdges[1] = blackLeft[0];
    keyEdges[2] = blackLeft[0] + blackKeyWidth;
    keyEdges[3] = blackLeft[1];
    keyEdges[4] = blackLeft[1] + blackKeyWidth;
    keyEdges[5] = 3.0f * whiteKeyWidth;
    keyEdges[6] = blackLeft[2];
    keyEdges[7] = blackLeft[2] + blackKeyWidth;
    keyEdges[8] = blackLeft[3];
    keyEdges[9] = blackLeft[3] + blackKeyWidth;
    keyEdges[10] = blackLeft[4];
    keyEdges[11] = blackLeft[4] + blackKeyWidth;
    blackKeyHeight = std::trunc(0.65f * bounds[3]);
}

void AM_View_Keyboard::boundsChanged()
{
    AM_ViewControl::boundsChanged();
    computeGeometry();
}

AM_View_Keyboard::NoteAt AM_View_Keyboard::noteAt(float x, float y) const
{
    int32_t note = FIRST_NOTE;
    if (octaveWidth > 0.0f) {
        // Reduces x to a position within one octave: with octaves 140 wide, x = 300 becomes 20 and
        // the note rises by 24. The note limit ends the loop for a point far to the right.
        while (x > octaveWidth && note < 127) {
            x -= octaveWidth;
            note += 12;
        }
    }
    int32_t semitone = 11;
    float span = bounds[3];
    if (y > blackKeyHeight) {
        // A point on the octave's right edge is its last white key.
        const int32_t white =
            whiteKeyWidth > 0.0f ? std::clamp(static_cast<int32_t>(x / whiteKeyWidth), 0, 6) : 0;
        semitone = WHITE_SEMITONE[white];
    } else {
        // The first right edge beyond x decides; past the last one the preset 11 stands. With
        // white keys 20 wide, x = 30 fails 13 and 26 but is below 35, giving semitone 2.
        for (int32_t s = 0; s <= 10; ++s) {
            if (x < keyEdges[s + 1]) {
                semitone = s;
                break;
            }
        }
        // A black key spreads the whole velocity range over its own shorter height.
        if (!isWhite(semitone)) {
            span = blackKeyHeight;
        }
    }
    note += semitone;
    // Right of the top C's black-key edge there is no key: the top C.
    const int32_t topNote = FIRST_NOTE + std::max(keyCount, 1) - 1;
    if (note > topNote) {
        note = topNote;
        span = bounds[3];
    }
    // Higher on the key is louder: halfway down gives 128 - 63 = 65, the bottom edge 128 - 127 =
    // 1. The lower limit of 1 keeps 0 free for play, which sends it to end a note.
    const int32_t velocity =
        span > 0.0f ? 128 - static_cast<int32_t>(std::trunc(127.0f * y / span)) : 127;
    // The top row would give 128; the note protocol carries 1..127.
    return {std::clamp(note, 0, 127), std::clamp(velocity, 1, 127)};
}

void AM_View_Keyboard::send(int32_t port, float value)
{
    setPortValue(port, &value);
}

void AM_View_Keyboard::play(const float point[2])
{
    NoteAt hit = noteAt(point[0] - bounds[0], point[1] - bounds[1]);
    const bool held = isHeld(pressedKeys, hit.note);
    if (held) {
        hit.velocity = 0;
    }
    // The keyboard's own sounding note ends before any other is sent, so a
    // click on a held key leaves no note of ours hanging.
    const int32_t own = static_cast<int32_t>(internalKey);
    // Skipped when the click is on our own held note, since the pair sent below already ends it.
    // With 60 sounding, a click on a free 64 sends 60 with velocity 0, then 64 with its velocity.
    if (internalVel > 0.5f && (!held || own != hit.note)) {
        internalVel = 0.0f;
        send(PORT_INTERNAL_KEY, internalKey);
        send(PORT_INTERNAL_VEL, 0.0f);
    }
    send(PORT_INTERNAL_KEY, static_cast<float>(hit.note));
    send(PORT_INTERNAL_VEL, static_cast<float>(hit.velocity));
}

bool AM_View_Keyboard::mouseDown(const float point[2], int32_t)
{
    play(point);
    return false;
}

// The second click toggles too: it ends the first click's note if onTimer has seen the key held by
// then, otherwise play ends the note and starts it again.
void AM_View_Keyboard::doubleClick(const float point[2], int32_t)
{
    play(point);
}

void AM_View_Keyboard::parameterValueChanged(int32_t port, const void* value)
{
    // The port number indexes the field list, so the list must follow the port order. The key
    // map's port stays out because its value is 16 bytes of bits, not a float.
    if (value && port >= PORT_KEY_METER && port <= PORT_INTERNAL_VEL) {
        float v = 0.0f;
        std::memcpy(&v, value, sizeof v);
        float* fields[] = {&keyMeter, &velMeter, &internalKey, &internalVel};
        *fields[port] = v;
    }
    AM_ViewControl::parameterValueChanged(port, value);
}

void AM_View_Keyboard::onTimer()
{
    if (!isShown(true)) {
        return;
    }
    AM_View_Interface* bridge = getBridge();
    if (!bridge) {
        return;
    }
    bool changed = false;
    if (const ParamDef* p = getPortParameter(PORT_KEY_METER)) {
        changed |= changedFloat(keyMeter, bridge->readMeterValue(p->index));
    }
    if (const ParamDef* p = getPortParameter(PORT_VEL_METER)) {
        changed |= changedFloat(velMeter, bridge->readMeterValue(p->index));
    }
    uint8_t map[16];
    // The local map is uninitialised after a failed read, so it is used only on success and the
    // previous keys stay.
    if (readKeyMap(bridge, getPortParameter(PORT_KEY_PRESSED), map)) {
        changed |= std::memcmp(map, pressedKeys, sizeof map) != 0;
        std::memcpy(pressedKeys, map, sizeof map);
    }
    if (changed) {
        invalidate();
    }
}

void AM_View_Keyboard::draw(AM_Context& context)
{
    const float x0 = bounds[0];
    const float y0 = bounds[1];
    const float w = bounds[2];
    const float h = bounds[3];
    const Rect whole{x0, y0, w, h};
    if (AM_Graphic* g = getGraphic(GRAPHIC_BACKGROUND)) {
        g->draw(context, whole, 1.0f);
    }
    if (AM_Colour* back = getColour(COLOUR_BACKGROUND)) {
        context.setColour(back);
        context.fillRect(whole);
    }
    if (AM_Colour* border = getColour(COLOUR_BORDER); border && whiteCount > 0) {
        context.setColour(border);
        // Converting NaN or infinity to an integer is undefined; -1 matches no note, so no key is
        // marked.
        const int32_t marked = std::isfinite(keyMeter) ? static_cast<int32_t>(keyMeter) : -1;
        const float white = w / static_cast<float>(whiteCount);
        for (int32_t i = 0; i < whiteCount; ++i) {
            const int32_t note = FIRST_NOTE + 12 * (i / 7) + WHITE_SEMITONE[i % 7];
            const float left = x0 + static_cast<float>(i) * white + 0.5f;
            const float bottom = y0 + h - 1.5f;
            context.drawLine({left, y0 + std::trunc(kWhiteLineStart[i % 7] * h) + 0.5f}, {left, bottom}, 1.0f);
            context.drawLine({left + white - 2.0f, bottom}, {left, bottom}, note == marked ? 4.0f : 1.0f);
        }
        const float octave = 7.0f * white;
        const float drawn = 7.85714f * octave * 0.01f;
        const float blackBottom = y0 + std::trunc(0.65f * h) - 0.5f;
        for (int32_t j = 0; j < blackCount; ++j) {
            // Five black keys per octave: j = 6 is octave 1, entry 1, so 12 + 3 = 15 semitones
            // above the first note.
            const int32_t note = FIRST_NOTE + 12 * (j / 5) + BLACK_SEMITONE[j % 5];
            const float left =
                x0 + static_cast<float>(j / 5) * octave + kBlackEdgePercent[j % 5] * octave * 0.01f - 0.5f;
            context.drawLine({left, y0 + 0.5f}, {left, blackBottom}, 1.0f);
            context.drawLine({left + drawn - 2.0f, blackBottom}, {left, blackBottom}, note == marked ? 4.0f : 1.0f);
        }
    }
    for (int32_t note = FIRST_NOTE; note <= 95; ++note) {
        AM_Graphic* g = isHeld(pressedKeys, note) ? getGraphic(GRAPHIC_KEY + note % 12) : nullptr;
        if (!g) {
            continue;
        }
        const int32_t s = note % 12;
        // A white key's picture starts at its full lower width, not at keyEdges, which holds the
        // edge of the black key beside it: D starts at 20, not 26, with white keys 20 wide.
        const float inOctave = isWhite(s) ? static_cast<float>(WHITE_INDEX[s]) * whiteKeyWidth : keyEdges[s] - 1.0f;
        // Note 36 sits at the left edge; note 61 lies 61 / 12 - 3 = 2 octaves further right, plus
        // its offset.
        const float x = x0 + static_cast<float>(note / 12 - 3) * octaveWidth + inOctave;
        g->draw(context, Rect{x, y0, g->getWidth(), g->getHeight()}, 1.0f);
    }
    // The top C has its own picture, (96 - 36) / 12 = 5 octaves from the left edge.
    if (AM_Graphic* top = getGraphic(GRAPHIC_TOP_KEY); top && isHeld(pressedKeys, 96)) {
        top->draw(context, Rect{x0 + 5.0f * octaveWidth, y0, top->getWidth(), top->getHeight()}, 1.0f);
    }
    if (AM_Graphic* g = getGraphic(GRAPHIC_VALUE)) {
        g->draw(context, whole, 1.0f);
    }
}

int32_t AM_View_Keyboard::buildEditMenu(const float point[2], bool show)
{
    return AM_TextControlSupport::buildEditMenu(viewMan, this, name, point, show, [&](AM_ViewManBase& menu) {
        // The base gets false for show, while the caller's own show goes to the support helper.
        AM_ViewControl::buildEditMenu(point, false);
        menu.addMenuItem(0, 0, "-", 0, AM_MenuTable::SEPARATOR, nullptr);
        menu.addMenuItem(0, kVerticalEntry, "vertical", 0, AM_MenuTable::checkable(false), nullptr);
    });
}

bool AM_View_Keyboard::handleMenuCommand(const float point[2], int32_t menuTag, int32_t index,
                                         const AM_MenuEntry& entry)
{
    if (menuTag == AM_MenuTable::EDITOR_MENU_TAG && entry.tag == kVerticalEntry) {
        return true;
    }
    return AM_ViewControl::handleMenuCommand(point, menuTag, index, entry);
}
