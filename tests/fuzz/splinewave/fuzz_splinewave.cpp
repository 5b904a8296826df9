// Arbitrary bytes, first as the CONTROL, PROPERTY and PARAMETER lines of a
// GUI script over spline wave editors (two made beforehand, one of them
// bound to a "Spline" data block and a "ZoomX" parameter), then, for every
// editor in the tree, as a run of steps: presses with any modifiers, drags
// near and far, releases, "delete selected" and other menu commands, wheel
// steps, timer ticks and new block values. After every step the first wave
// must be well formed (at least one segment, starting at x = 0, chained,
// x never decreasing, y in 0..1, every number finite, the list ended);
// drawing at two scales must keep each polyline within its buffer.

#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"
#include "AM_View/support/AM_ControlRig.h"
#include "AM_View/support/AM_ControlScript.h"
#include "AM_View/support/AM_RecordingContext.h"
#include "AudioModulesFrame/AM_ParamDef.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Calls abort rather than assert, so a broken rule ends the run even when NDEBUG is set.
void check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Only stroked polylines are checked; other drawing calls keep the behaviour of
// AM_RecordingContext.
class BoundedContext : public AM_RecordingContext {
public:
    void strokePolyline(const Point* points, int32_t count, bool, float) override
    {
        check(count >= 2 && count <= AM_SplineWaveEditor::CURVE_POINTS);
        for (int32_t i = 0; i < count; ++i) {
            check(!std::isnan(points[i].x) && !std::isnan(points[i].y));
        }
    }
};

void checkWave(AM_SplineWaveEditor* editor)
{
    const SplineWaveList& list = editor->getSegments();
    check(list.capacity == SplineWaveList::CAPACITY);
    const int32_t n = editor->segmentCount();
    // Must precede the record checks below: n >= 1 makes records[n - 1] readable, and n < CAPACITY
    // leaves room for the end mark at records[n].
    check(n >= 1 && n < SplineWaveList::CAPACITY);
    check(list.records[n - 1].isLastOfWave());
    check(list.records[n].isEndOfList());
    check(list.records[0].p0.x == 0.0f);
    for (int32_t i = 0; i < n; ++i) {
        const SplineWaveSegment& s = list.records[i];
        for (const SplineXY p : {s.p0, s.p1, s.p2, s.p3}) {
            check(std::isfinite(p.x) && std::isfinite(p.y));
            check(p.y >= 0.0f && p.y <= 1.0f);
        }
        // Equality is allowed, so a segment may have zero width. p1 and p2 must lie within the
        // segment but need no order between themselves.
        check(s.p0.x <= s.p3.x);
        check(s.p1.x >= s.p0.x && s.p1.x <= s.p3.x && s.p2.x >= s.p0.x && s.p2.x <= s.p3.x);
        if (i > 0) {
            // The comparison is exact: an edit that moves a joint has to leave the same floats on
            // both sides of it.
            check(list.records[i - 1].p3.x == s.p0.x && list.records[i - 1].p3.y == s.p0.y);
        }
    }
    // With the check on the first p0.x, this pins the span to exactly 0 to 4, whatever the edits.
    check(list.records[n - 1].p3.x == 4.0f);
}

// The low four bits of wild decide: 13, 14 and 15 give NaN, -1e30 and 1e30, all others map b
// linearly. As called below, x then runs from -30 to 288.75 and y from -10 to 117.5, past every
// side of the 276 x 104 editor.
float coordinate(uint8_t b, uint8_t wild, float scale, float offset)
{
    switch (wild & 0x0f) {
    case 0x0f:
        return 1.0e30f;
    case 0x0e:
        return -1.0e30f;
    case 0x0d:
        return NAN;
    default:
        return static_cast<float>(b) * scale + offset;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AM_ControlRig rig;
    rig.addType("SplineWave", &AM_SplineWaveEditor::create, 256, 64);
    rig.viewMan.rootView = rig.top;
    // The input length sets the block size, 0 to 96 bytes, for the whole run: 200 input bytes give
    // 6.
    const size_t blockBytes = size % 97;
    const int32_t block = rig.engine.addParameter("W", "Spl", "Spline", AM_ParamTypeData, 0,
                                                  static_cast<float>(blockBytes), 0, AM_ParamFlagPublic);
    const int32_t zoom = rig.engine.addParameter("W", "Zm", "ZoomX", AM_ParamTypeInteger, 0, 10, 0, AM_ParamFlagPublic);
    rig.connect();
    const float wide[4] = {0, 0, 276, 104};
    const float narrow[4] = {0, 110, 12, 8};
    auto* bound = rig.make<AM_SplineWaveEditor>("SplineWave", wide);
    bound->setName("Wave");
    bound->connectParameter(0, rig.bridge.getParameterRecord(block, false));
    bound->connectParameter(1, rig.bridge.getParameterRecord(zoom, false));
    // This editor gets no parameter records, yet the steps below still hand it block and zoom
    // values directly.
    rig.make<AM_SplineWaveEditor>("SplineWave", narrow)->setName("Tiny");

    const std::string text(reinterpret_cast<const char*>(data), size);
    AM_applyControlScript(rig.viewMan, text, "fuzz.txt");

    std::vector<AM_SplineWaveEditor*> editors;
    for (AM_Tree* node = rig.top->getFirstChild(); node; node = node->getNextSibling()) {
        if (auto* editor = dynamic_cast<AM_SplineWaveEditor*>(static_cast<AM_ViewControl*>(node))) {
            editors.push_back(editor);
        }
    }
    check(editors.size() >= 2);
    for (AM_SplineWaveEditor* editor : editors) {
        // Checks what the script left, so inputs too short for a single step are covered too.
        checkWave(editor);
        // Every editor replays the same bytes from the start, six per step and at most 400 steps;
        // a 20-byte input gives three steps and leaves two bytes over.
        for (size_t at = 0; at + 6 <= size && at < 6 * 400; at += 6) {
            const uint8_t* step = data + at;
            // The low half of step[3] can make x wild and the high half y: 0xF2 keeps x ordinary
            // and sets y to 1e30.
            const float point[2] = {coordinate(step[1], step[3], 1.25f, -30.0f),
                                    coordinate(step[2], static_cast<uint8_t>(step[3] >> 4), 0.5f, -10.0f)};
            const int32_t modifiers = step[5] & 0x0f;
            // Steps come in any order, so a drag or release may arrive without a press.
            switch (step[0] % 7) {
            case 0:
                editor->mouseDown(point, modifiers);
                break;
            case 1:
            case 2:
                editor->mouseDrag(point);
                break;
            case 3:
                editor->mouseUp(point);
                break;
            case 4: {
                AM_MenuEntry entry;
                entry.tag = step[4] % 3 == 0 ? step[4] : AM_SplineWaveEditor::COMMAND_DELETE_SELECTED;
                editor->handleMenuCommand(point, step[5] & 1 ? AM_MenuTable::EDITOR_MENU_TAG : 0, step[1] & 1,
                                          entry);
                break;
            }
            case 5:
                editor->mouseWheel(step[4] & 1 ? 1.0f : -1.0f, modifiers);
                editor->onTimer();
                editor->doubleClick(point, modifiers);
                break;
            default: {
                // The call below passes no length, so the block is zero-filled to its declared
                // size: with 60 input bytes, the step at 54 copies 6 and adds 54 zeros.
                std::vector<uint8_t> bytes(data + at, data + std::min(size, at + blockBytes));
                bytes.resize(blockBytes);
                // The engine's copy is updated first, so it matches the block the editor is told
                // about.
                rig.engine.texts[static_cast<size_t>(block)].assign(reinterpret_cast<const char*>(bytes.data()),
                                                                    bytes.size());
                editor->parameterValueChanged(0, bytes.data());
                // Reaches 255, well beyond the 10 declared for the zoom parameter.
                const float value = static_cast<float>(step[4]);
                editor->parameterValueChanged(1, &value);
                break;
            }
            }
            checkWave(editor);
        }
        for (const float scale : {1.0f, 2.0f}) {
            BoundedContext context;
            context.setScale(scale);
            editor->draw(context);
        }
    }
    return 0;
}
