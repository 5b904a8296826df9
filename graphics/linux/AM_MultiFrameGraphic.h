#pragma once
// A graphic drawn as one of a sequence of frames: the image graphics of a
// skin's "Animations" or "Stickers" folder, picked by the control's value.
//
// Design notes:
// - Frames are the graphic's children, kept in ascending strcmp order of
//   their names; through the parent link they inherit this graphic's colour
//   adjustments. Only the first frame added gets this graphic's host, so the
//   others get no broadcasts (no preloading message): they load when first
//   drawn or measured.
// - The name decides how it draws: "_rot<degrees>" makes a rotating strip
//   that cross-fades two neighbouring frames while turning them, "_LED"
//   (looked for only after "_rot" when that is there) an LED strip whose
//   frame follows the LED level and whose opacity is the value; otherwise
//   the value picks the nearest frame. Neither is cleared by a later name.
// - A value or level outside what the frames cover (or not a number) draws
//   no frame for that part.
// - Threads: the editor (host main) thread only; its frames' loads are
//   theirs (AM_Cairo_Graphic.h).

#include "graphics/AM_Graphic.h"

#include <cstdint>

class AM_MultiFrameGraphic : public AM_Graphic {
public:

    /// [main] No frames, no rotation, not an LED strip, level 0.
    AM_MultiFrameGraphic(AM_ViewManBase* viewMan, int32_t skinIndex);
    ~AM_MultiFrameGraphic() override;

    /// [main] As every graphic, but the script lines (39, 40) only while referenced.
    void handleMessage(AM_Object* sender, int32_t type, int32_t value, void* data) override;

    /// [main] A graphic becomes a frame: the first one the first child (with
    /// this graphic's host), later ones through insertFrameSorted; each is
    /// counted. Anything that is not a graphic is not taken.
    void addChild(AM_Tree* node) override;

    /// [main] The name (31 characters), and the rotation and LED mark read from it.
    void setName(const char* text) override;
    using AM_GuiObject::setName;

    /// [main] Counts the user; the first reference references every frame.
    /// Every call takes the first frame's size as this graphic's (which loads
    /// its image). Returns the count before.
    int32_t addReference() override;

    /// [main] "multi".
    const char* getTypeName() const override;

    /// [main] The size of the first loaded frame in frame order, else this
    /// graphic's own stored size.
    float getWidth() override;
    float getHeight() override;

    /// [main] The frame for value (and for an LED strip the level), see the
    /// design notes; the colours, angle and alpha given are not used.
    using AM_Graphic::draw;
    void draw(AM_Context& context, const Rect& rect, const AM_Colour* colour1, const AM_Colour* colour2, float value,
              float angleDegrees, float alpha) override;

    /// [main] Links frame (a graphic) among the frames by name: before the
    /// first frame whose name is greater, after the last one otherwise (so
    /// after the first frame of an equal name). Gives it no host and does
    /// not count it (addChild does).
    void insertFrameSorted(AM_Graphic* frame);

    /// [main] Frames added through addChild.
    int32_t getFrameCount() const { return frameCount; }

    /// [main] The first frame of that name, or null.
    AM_Graphic* findFrame(const char* frameName) const;

    /// [main] The position of the first frame of that name from 0, or -1.
    int32_t getFrameIndex(const char* frameName) const;

    /// [main] Copies into buffer (32 bytes) the name of frame index: the
    /// first for 0 or less, the last beyond the end; "" without frames.
    void getFrameName(int32_t index, char* buffer) const;

    /// [main] Degrees read after "_rot" in the name; 0 for none.
    float getRotation() const { return rotation; }

    /// [main] Whether the name marks an LED strip.
    bool isLedStrip() const { return isLed; }

    /// [main] The LED level last kept.
    float getLevel() const { return level; }

protected:
    /// [main] An LED strip tells the controls (message 54) and keeps the level.
    void keepLevel(float newLevel) override;

private:
    // [main] Frame `position` counting from the first, or null outside the frames.
    AM_Graphic* frameAt(double position) const;

    int32_t frameCount = 0;
    float rotation = 0.0f;
    float level = 0.0f;
    bool isLed = false;
};
