/*
 * Keeps a strip's frames as a name-sorted list of child graphics and draws one or two of them for
 * a given value. addChild fills the list and counts the frames; setName reads from the name which
 * of three drawing ways applies. draw turns the value, or the kept level for an LED strip, into a
 * frame position, and frameAt fetches the frame or refuses the position. The frame count sets the
 * range of positions, so it has to agree with the child list.
 */
#include "graphics/linux/AM_MultiFrameGraphic.h"

#include "graphics/AM_PngGraphic.h"

#include "ObjectLibrary/AM_FormattedText.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// A frame counts as loaded when it is no image at all or its image is there.
bool frameIsLoaded(AM_Graphic* frame)
{
    // Callers test for null first, because a null frame would also count as loaded here.
    auto* image = dynamic_cast<AM_PngGraphic*>(frame);
    return !image || image->isLoaded();
}

} // namespace

AM_MultiFrameGraphic::AM_MultiFrameGraphic(AM_ViewManBase* owner, int32_t skin)
    : AM_Graphic(owner, skin)
{
}

AM_MultiFrameGraphic::~AM_MultiFrameGraphic() = default;

void AM_MultiFrameGraphic::handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data)
{
    if ((type == AM_ControlMessage::WRITE_SCRIPT || type == AM_ControlMessage::WRITE_FURTHER_SCRIPT) && referenceCount == 0) {
        return;
    }
    AM_Graphic::handleMessage(sender, type, value, data);
}

void AM_MultiFrameGraphic::addChild(AM_Tree* node)
{
    AM_Graphic* frame = AM_asGraphic(node);
    if (!frame) {
        return;
    }
    if (firstChild) {
        insertFrameSorted(frame);
    } else {
        frame->unlink();
        AM_Graphic::addChild(frame);
    }
    ++frameCount;
}

void AM_MultiFrameGraphic::insertFrameSorted(AM_Graphic* frame)
{
    if (!frame || frame == this) {
        return;
    }
    frame->unlink();
    // Read after the unlink, since the frame may itself have been the first or only child.
    AM_Graphic* stop = AM_asGraphic(firstChild);
    if (!stop) {
        AM_Graphic::addChild(frame);
        return;
    }
    // A loop, not the tree's recursive append: a strip can have thousands of frames.
    while (std::strcmp(stop->getName(), frame->getName()) < 0 && AM_asGraphic(stop->getNextSibling())) {
        stop = AM_asGraphic(stop->getNextSibling());
    }
    // With frames "1", "2" and "4", adding "3" stops at "4" and links before it; adding "5" also
    // stops at "4", as the last frame, and links after it. The order is that of the bytes, so "10"
    // comes before "9".
    if (std::strcmp(stop->getName(), frame->getName()) > 0) {
        linkBefore(frame, stop);
    } else {
        linkAfter(frame, stop);
    }
}

void AM_MultiFrameGraphic::setName(const char* text)
{
    AM_Graphic::setName(text);
    if (!text) {
        return;
    }
    // The marks are sought in the text as given, not in the shortened stored name.
    // "knob_rot270_LED" sets both marks, while "knob_LED_rot270" sets only the rotation, because
    // the second search starts at "_rot".
    const char* searchFrom = text;
    if (std::strlen(text) >= 4) {
        if (const char* rot = std::strstr(text, "_rot")) {
            int32_t degrees = 0;
            scanFormatted(rot, "_rot%d", &degrees);
            if (degrees != 0) {
                rotation = static_cast<float>(degrees);
            }
            searchFrom = rot;
        }
    }
    if (std::strlen(searchFrom) >= 4 && std::strstr(searchFrom, "_LED")) {
        isLed = true;
    }
}

int32_t AM_MultiFrameGraphic::addReference()
{
    const int32_t previous = referenceCount;
    if (referenceCount < INT32_MAX) {
        ++referenceCount;
    }
    // Frames are referenced only on the step from 0 to 1, and only those present at that moment.
    // Later users raise this graphic's count alone.
    if (previous == 0) {
        for (AM_Tree* child = firstChild; child; child = child->getNextSibling()) {
            if (AM_Graphic* frame = AM_asGraphic(child)) {
                frame->addReference();
            }
        }
    }
    if (AM_Graphic* first = AM_asGraphic(firstChild)) {
        setWidth(first->getWidth());
        setHeight(first->getHeight());
    }
    return previous;
}

const char* AM_MultiFrameGraphic::getTypeName() const
{
    return "multi";
}

float AM_MultiFrameGraphic::getWidth()
{
    // Asking only a loaded frame avoids loading an image just to measure it. The fallback is the
    // size that addReference stored.
    for (AM_Tree* child = firstChild; child; child = child->getNextSibling()) {
        AM_Graphic* frame = AM_asGraphic(child);
        if (frame && frameIsLoaded(frame)) {
            return frame->getWidth();
        }
    }
    return width;
}

float AM_MultiFrameGraphic::getHeight()
{
    for (AM_Tree* child = firstChild; child; child = child->getNextSibling()) {
        AM_Graphic* frame = AM_asGraphic(child);
        if (frame && frameIsLoaded(frame)) {
            return frame->getHeight();
        }
    }
    return height;
}

void AM_MultiFrameGraphic::keepLevel(float newLevel)
{
    if (isLed) {
        // Sent before the assignment, so getLevel still gives the old level while the broadcast
        // runs.
        broadcast(FLAG_CONTROL, AM_ControlMessage::GRAPHIC_CHANGED, 0, this);
        level = newLevel;
    }
}

AM_Graphic* AM_MultiFrameGraphic::frameAt(double position) const
{
    // Compared as a double first: a NaN or huge position has no frame and
    // must not reach the integer conversion.
    if (!(position >= 0.0) || position >= static_cast<double>(frameCount)) {
        return nullptr;
    }
    AM_Tree* node = firstChild;
    // The conversion drops the fraction, so 2.9 means frame 2. Each call walks the list from the
    // first frame.
    for (int32_t i = static_cast<int32_t>(position); node && i > 0; --i) {
        node = node->getNextSibling();
    }
    return AM_asGraphic(node);
}

void AM_MultiFrameGraphic::draw(AM_Context& context, const Rect& rect, const AM_Colour*, const AM_Colour*, float value,
                                float, float)
{
    // The position of the last frame: 4 for five frames, and 0 for one frame or none.
    const double span = static_cast<double>(frameCount > 1 ? frameCount : 1) - 1.0;
    if (isLed) {
        // With five frames and level 0.625, x is 2.5: frame 2 is drawn with the value as its
        // opacity, then frame 3 over it with half of that. At level 1 there is no next frame and
        // only the last one is drawn.
        const double x = span * level;
        const double i = std::floor(x);
        AM_Graphic* frame = frameAt(i);
        if (!frame) {
            return;
        }
        frame->draw(context, rect, nullptr, nullptr, 1.0f, 0.0f, value);
        if (AM_Graphic* next = frameAt(i + 1.0)) {
            next->draw(context, rect, nullptr, nullptr, 1.0f, 0.0f, static_cast<float>((x - i) * value));
        }
        return;
    }
    // Exactly 0 and 1 fall through to the plain case, which shows the first or last frame
    // unturned. Requiring two frames also keeps span from being zero in the division below.
    if (frameCount >= 2 && value != 1.0f && value != 0.0f && rotation != 0.0f) {
        const double x = span * value;
        const double i = std::floor(x);
        const double fraction = x - i;
        // Degrees from one frame to the next. With five frames, rotation 270 and value 0.625, step
        // is -67.5: frame 2 is turned by -33.75 at full opacity, and frame 3 by 33.75 at half
        // opacity over it, so both show the same position.
        const double step = -static_cast<double>(rotation) / span;
        AM_Graphic* frame = frameAt(i);
        if (!frame) {
            return;
        }
        frame->draw(context, rect, nullptr, nullptr, value, static_cast<float>(fraction * step), 1.0f);
        if (AM_Graphic* next = frameAt(i + 1.0)) {
            next->draw(context, rect, nullptr, nullptr, value, static_cast<float>(fraction * step - step),
                       static_cast<float>(fraction));
        }
        return;
    }
    // Rounds to the nearest frame, halves upwards: with five frames, 0.625 gives 2.5 and so frame
    // 3. A value slightly outside 0 to 1 can still round to an end frame; 1.2 gives position 5,
    // which has no frame.
    if (AM_Graphic* frame = frameAt(std::trunc(span * value + 0.5))) {
        frame->draw(context, rect, value);
    }
}

AM_Graphic* AM_MultiFrameGraphic::findFrame(const char* frameName) const
{
    if (!frameName) {
        return nullptr;
    }
    for (AM_Tree* child = firstChild; child; child = child->getNextSibling()) {
        if (std::strcmp(child->getName(), frameName) == 0) {
            return AM_asGraphic(child);
        }
    }
    return nullptr;
}

int32_t AM_MultiFrameGraphic::getFrameIndex(const char* frameName) const
{
    if (!frameName) {
        return -1;
    }
    int32_t index = 0;
    // Counts children in list order, so the result is a position that frameAt accepts.
    for (AM_Tree* child = firstChild; child; child = child->getNextSibling(), ++index) {
        if (std::strcmp(child->getName(), frameName) == 0) {
            return index;
        }
    }
    return -1;
}

void AM_MultiFrameGraphic::getFrameName(int32_t index, char* buffer) const
{
    if (!buffer) {
        return;
    }
    buffer[0] = '\0';
    AM_Tree* node = firstChild;
    // Stops on the last frame instead of running off the list, which gives the clamping at the
    // end; an index of 0 or less never enters the loop.
    for (int32_t i = 0; node && i < index && node->getNextSibling(); ++i) {
        node = node->getNextSibling();
    }
    if (node) {
        std::strncpy(buffer, node->getName(), 31);
        // strncpy writes no terminator when the name has 31 characters or more.
        buffer[31] = '\0';
    }
}
