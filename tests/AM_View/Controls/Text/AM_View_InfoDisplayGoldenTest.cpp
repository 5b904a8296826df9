// The information display drawn through the cairo back end with the default
// face, compared with golden images under tests/data/controls/info_display
// (small colour differences on a small share of the pixels pass;
// AM_UPDATE_GOLDEN=1 rewrites them for review): a progress bar with its
// step counter and percentage, a drag's feedback centred, and the two lines
// and the large value of a slot record.

#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"

#include "AM_View/support/AM_ControlRig.h"

#include "archive/AM_FileArchiveProgress.h"
#include "graphics/AM_Colour.h"
#include "graphics/linux/AM_CairoTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct GoldenRig : AM_ControlRig {
    AM_Colour* paper = new AM_Colour(&viewMan, "paper", 0x202830FF);
    AM_Colour* frame = new AM_Colour(&viewMan, "frame", 0x607080FF);
    AM_Colour* ink = new AM_Colour(&viewMan, "ink", 0xF0E0A0FF);
    AM_View_InfoDisplay* display = nullptr;
    AM_OffscreenSurface surface{208, 32};

    GoldenRig()
    {
        viewMan.addColour(paper);
        viewMan.addColour(frame);
        viewMan.addColour(ink);
        std::strcpy(viewMan.productRecord.displayName, "Drumkrake");
        addType("InfoDisplay", &AM_View_InfoDisplay::create, 200, 24);
        const float rect[4] = {4, 4, 200, 24};
        display = make<AM_View_InfoDisplay>("InfoDisplay", rect);
        display->setColourSlot(paper, AM_View_InfoDisplay::COLOUR_BACKGROUND);
        display->setColourSlot(frame, AM_View_InfoDisplay::COLOUR_BORDER);
        display->setColourSlot(ink, AM_View_InfoDisplay::COLOUR_TEXT);
        display->setFontSize(8);
    }
    void expectGolden(const std::string& name)
    {
        display->draw(surface.context);
        AM_CairoTest::expectMatchesGoldenIn(surface.context.getOwnSurface(), "controls/info_display", name);
    }
};

TEST(InfoDisplayGolden, ProgressBarWithStepsAndPercentage)
{
    GoldenRig rig;
    auto progress = std::make_shared<AM_FileArchive::SharedProgress>();
    progress->setText("Installing Kit");
    progress->setItemCount(4);
    progress->setCurrentItem(2);
    progress->setProgress(62.0f);
    std::shared_ptr<AM_FileArchive::Progress> shared = progress;
    rig.display->handleMessage(nullptr, AM_ControlMessage::PROGRESS, 0, &shared);
    AM_ControlRig::tick(rig.display);
    rig.expectGolden("progress");
}

TEST(InfoDisplayGolden, DragFeedbackCentred)
{
    GoldenRig rig;
    AM_DragDrop::Feedback feedback;
    feedback.text = "Load Preset";
    rig.display->handleMessage(nullptr, AM_ControlMessage::DRAG_FEEDBACK, 0, &feedback);
    rig.expectGolden("feedback");
}

TEST(InfoDisplayGolden, TwoLinesOfSlotInformationAndTheLargeValue)
{
    GoldenRig rig;
    AM_ViewSlot& slot = rig.viewMan.slots[1];
    slot.control = rig.top;
    std::strcpy(slot.name, "Bounds");
    std::strcpy(slot.text, "4 4 200 24");
    rig.display->handleMessage(nullptr, AM_ControlMessage::VIEW_SLOT, 1, nullptr);
    rig.expectGolden("slot_info");
}

} // namespace
