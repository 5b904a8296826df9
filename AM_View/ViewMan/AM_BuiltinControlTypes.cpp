#include "AM_View/ViewMan/AM_BuiltinControlTypes.h"

#include "AM_View/Controls/Editors/AM_EditMenus.h"
#include "AM_View/Controls/AM_Layout.h"
#include "AM_View/Controls/AM_LayoutLineFlow.h"
#include "AM_View/Controls/Panes/AM_View_Pane.h"
#include "AM_View/Controls/Midi/AM_View_MidiAssignMenu.h"
#include "AM_View/Controls/Modulation/AM_View_ModAssigner.h"
#include "AM_View/Controls/Modulation/AM_View_ModulationTable.h"
#include "AM_View/Controls/Buttons/AM_View_Radio.h"
#include "AM_View/Controls/Panes/AM_View_Surface.h"
#include "AM_View/Controls/Filters/AM_View_BumpFilter.h"
#include "AM_View/Controls/Filters/AM_View_PNoise.h"
#include "AM_View/Controls/Filters/AM_View_Shadow.h"
#include "AM_View/Controls/Filters/AM_View_StandardFilter.h"
#include "AM_View/Controls/Editors/AM_ShapeEditor.h"
#include "AM_View/Controls/Editors/AM_ViewGraphicControl.h"
#include "AM_View/Controls/Buttons/AM_StateButton.h"
#include "AM_View/Controls/Buttons/AM_View_Button.h"
#include "AM_View/Controls/Text/AM_View_Display.h"
#include "AM_View/Controls/Buttons/AM_View_GSwitch.h"
#include "AM_View/Controls/Text/AM_View_Header.h"
#include "AM_View/Controls/Buttons/AM_View_Hotspot.h"
#include "AM_View/Controls/Knobs/AM_View_Knob.h"
#include "AM_View/Controls/Knobs/AM_View_KnobInt.h"
#include "AM_View/Controls/Knobs/AM_View_Rec_Knob.h"
#include "AM_View/Controls/Text/AM_View_Label.h"
#include "AM_View/Controls/Text/AM_View_TextInput.h"
#include "AM_View/Controls/Text/AM_View_ValueDisplay.h"
#include "AM_View/Controls/Text/AM_View_InfoDisplay.h"
#include "AM_View/Controls/Knobs/AM_View_Slider.h"
#include "AM_View/Controls/Editors/AM_View_FaderBox16.h"
#include "AM_View/Controls/Buttons/AM_View_ControlLink.h"
#include "AM_View/Controls/Meters/AM_View_Meter.h"
#include "AM_View/Controls/Editors/AM_View_MultiOrder.h"
#include "AM_View/Controls/Editors/AM_View_Multipoint.h"
#include "AM_View/Controls/Knobs/AM_View_RadiusDial.h"
#include "AM_View/Controls/Editors/AM_View_Scale4.h"
#include "AM_View/Controls/Editors/AM_View_StepEditor.h"
#include "AM_View/Controls/Editors/AM_View_MultiStage.h"
#include "AM_View/Controls/Knobs/AM_View_SnapshotDial.h"
#include "AM_View/Controls/Editors/AM_CompositeView.h"
#include "AM_View/Controls/Lighting/AM_ViewLight.h"
#include "AM_View/Controls/Lighting/AM_ViewPrimitive.h"
#include "AM_View/Controls/Presets/AM_View_PresetSelector.h"
#include "AM_View/Controls/Presets/AM_View_PresetManager.h"
#include "AM_View/Controls/Presets/AM_View_TagFilter.h"
#include "AM_View/Controls/Presets/AM_View_PresetInspector.h"
#include "AM_View/Controls/Presets/AM_View_PresetTagger.h"
#include "AM_View/Controls/Presets/AM_View_PresetBrowser.h"
#include "AM_View/Controls/Presets/AM_View_PresetSaver.h"
#include "AM_View/Controls/Knobs/AM_View_EncoderRGB.h"
#include "AM_View/Controls/Graphs/AM_View_GraphicsPlotter.h"
#include "AM_View/Controls/Splines/AM_View_Palette.h"
#include "AM_View/Controls/Splines/AM_View_RangeSlider.h"
#include "AM_View/Controls/Splines/AM_UnorderedSplineEditor.h"
#include "AM_View/Controls/Splines/AM_SplineWaveEditor.h"
#include "AM_View/Controls/Editors/AM_View_SegmentSelector.h"
#include "AM_View/Controls/Preferences/AM_View_PreferencesMenu.h"
#include "AM_View/Controls/Midi/AM_View_MidiLearnPane.h"
#include "AM_View/Controls/Wavetables/AM_View_WavetableSelector.h"
#include "AM_View/Controls/Editors/AM_View_SegmentEnvelope.h"
#include "AM_View/Controls/Keyboards/AM_View_Keyboard.h"
#include "AM_View/Controls/Keyboards/AM_View_KeyboardV2.h"
#include "AM_View/Controls/Patch/AM_View_LayerSelector.h"
#include "AM_View/Controls/Patch/AM_View_Grid.h"
#include "AM_View/Controls/Patch/AM_View_Rack.h"
#include "AM_View/ViewMan/AM_GuiScriptReader.h"
#include "AM_View/Controls/EQ/AM_GenericEQ_View.h"
#include "AM_View/Controls/EQ/AM_SplineEQ_View.h"
#include "AM_View/Controls/Graphs/AM_View_DataGraph.h"
#include "AM_View/Controls/SkinTools/AM_View_ColourView.h"
#include "AM_View/Controls/SkinTools/AM_View_NodeView.h"
#include "AM_View/Controls/SkinTools/AM_View_TreeGraph.h"
#include "AM_View/Controls/Graphs/AM_View_MultiDataGraph.h"
#include "AM_View/Controls/Wires/AM_View_Wires.h"
#include "AM_View/Controls/Pads/AM_View_MetaRange.h"
#include "AM_View/Controls/Pads/AM_View_MetaXY.h"
#include "AM_View/Controls/Pads/AM_View_XY.h"
#include "AM_View/Controls/Pads/AM_View_MultiXY.h"
#include "graphics/AM_Colour.h"

namespace {

constexpr uint32_t kBelow = AM_View_ControlsRegistrar::CAPTION_CENTRED_BELOW;
constexpr uint32_t kLeft = AM_View_ControlsRegistrar::CAPTION_LEFT_BELOW;
constexpr uint32_t kNone = 0;

// A row of the table; a class this build does not have passes no creator, so
// its type name and size stay known (the skin editor lists it, a script line
// of it is refused with a reason) while it makes no control.
constexpr ControlTypeRecord row(const char* name, float width, float height, uint32_t caption,
                                AM_ControlFactory creator = nullptr)
{
    ControlTypeRecord record;
    for (int i = 0; i < 31 && name[i]; ++i)
        record.name[i] = name[i];
    record.defaultWidth = width;
    record.defaultHeight = height;
    record.captionPlacement = caption;
    record.creator = creator;
    return record;
}

} // namespace

const ControlTypeRecord kBuiltinControlTypes[kBuiltinControlTypeCount] = {
    row("Knob", 48, 48, kBelow, &AM_View_Knob::create),
    row("Rotary Switch", 28, 28, kBelow, &AM_View_KnobInt::create),
    row("Pane", 200, 200, kNone, &AM_View_Pane::create),
    row("RoundedPane", 200, 200, kNone, &AM_View_Pane::createRounded),
    row("Display", 64, 12, kLeft, &AM_View_Display::create),
    row("ValueDisplay", 64, 12, kLeft, &AM_View_ValueDisplay::create),
    row("Label", 64, 12, kNone, &AM_View_Label::create),
    row("EditMenus", 64, 12, kLeft, &AM_View_EditMenus::create),
    row("LayerSelector", 200, 16, kNone, &AM_View_LayerSelector::create),
    row("Meter", 103, 16, kBelow, &AM_View_Meter::create),
    row("Button On-Off", 26, 12, kBelow, &AM_View_Button::create),
    row("ModAssigner", 64, 12, kNone, &AM_View_ModAssigner::create),
    row("EncoderRGB", 64, 64, kBelow, &AM_View_EncoderRGB::create),
    row("Radio/Buttongroup", 30, 100, kBelow, &AM_View_Radio::create),
    row("Wire Out", 24, 24, kBelow, &AM_View_WireOut::create),
    row("Wire In", 24, 24, kBelow, &AM_View_WireIn::create),
    row("DataGraph", 128, 128, kBelow, &AM_View_DataGraph::create),
    row("MultiDataGraph", 128, 128, kBelow, &AM_View_MultiDataGraph::create),
    row("Slider", 24, 103, kBelow, &AM_View_Slider::create),
    row("RangeSlider", 24, 103, kBelow, &AM_View_RangeSlider::create),
    row("GraphicsScene", 100, 103, kBelow, &AM_View_GraphicsPlotter::create),
    row("PresetManager", 400, 400, kNone, &AM_View_PresetManager::create),
    row("PresetSelector", 400, 400, kNone, &AM_View_PresetSelector::create),
    row("PresetSaver", 26, 12, kBelow, &AM_View_PresetSaver::create),
    row("PresetTagger", 64, 12, kLeft, &AM_View_PresetTagger::create),
    row("WavetableSelector On-Off", 26, 12, kBelow, &AM_View_WavetableSelector::create),
    row("Keyboard", 720, 108, kBelow, &AM_View_Keyboard::create),
    row("KeyboardV2", 720, 108, kBelow, &AM_View_KeyboardV2::create),
    row("MetaXY", 28, 28, kBelow, &AM_View_MetaXY::create),
    row("MultiXY", 128, 128, kLeft, &AM_View_MultiXY::create),
    row("UnoSplineWave", 256, 64, kLeft, &AM_UnorderedSplineEditor::create),
    row("SplineWave", 256, 64, kLeft, &AM_SplineWaveEditor::create),
    row("Palette", 24, 103, kBelow, &AM_View_Palette::create),
    row("CompositeView", 128, 128, kNone, &AM_CompositeView::create),
    row("Surface", 32, 32, kNone, &AM_View_Surface::create),
    row("ViewPrimitive", 128, 32, kBelow, &AM_ViewPrimitive::create),
    row("ViewLight", 128, 32, kNone, &AM_ViewLight::create),
    row("StandardFilter", 128, 32, kNone, &AM_View_StandardFilter::create),
    row("Shadow", 128, 32, kNone, &AM_View_Shadow::create),
    row("PNoise", 128, 32, kNone, &AM_View_PNoise::create),
    row("BumpFilter", 128, 32, kNone, &AM_View_BumpFilter::create),
    row("RadiusDial", 64, 64, kBelow, &AM_View_RadiusDial::create),
    row("EQView", 221, 117, kBelow, &AM_View_EQView::create),
    row("EQ6_View", 221, 117, kBelow, &AM_View_EQ6_View::create),
    row("GenericEQ_View", 221, 117, kBelow, &AM_View_GenericEQ_View::create),
    row("SplineEQ_View", 221, 117, kBelow, &AM_View_SplineEQ::create),
    row("SnapshotDial", 129, 129, kBelow, &AM_View_SnapshotDial::create),
    row("MultiPoint", 200, 100, kBelow, &AM_View_Multipoint::create),
    row("MultiOrder", 200, 16, kBelow, &AM_View_MultiOrder::create),
    row("Grid", 200, 100, kBelow, &AM_View_Grid::create),
    row("Rack", 200, 400, kNone, &AM_View_Rack::create),
    row("Scale4", 132, 68, kBelow, &AM_View_Scale4::create),
    row("CollPane", 200, 200, kNone, &AM_View_Pane::createCollapsible),
    row("MultiStage", 200, 100, kBelow, &AM_View_MultiStage::create),
    row("XY", 167, 167, kBelow, &AM_View_XY::create),
    row("MetaRange", 167, 167, kBelow, &AM_View_MetaRange::create),
    row("Rec_Knob", 28, 28, kBelow, &AM_View_Rec_Knob::create),
    row("GenericStep", 132, 68, kBelow, &AM_View_StepEditor::create),
    row("FaderBox16", 161, 103, kBelow, &AM_View_FaderBox::create),
    row("InfoDisplay", 200, 24, kNone, &AM_View_InfoDisplay::create),
    row("GSwitch", 16, 16, kLeft, &AM_View_GSwitch::create),
    row("ColourView", 100, 100, kBelow, &AM_View_ColourView::create),
    row("ShapeEditView", 300, 100, kBelow, &AM_ShapeEditor::create),
    row("Hotspot", 24, 24, kBelow, &AM_View_Hotspot::create),
    row("ControlLink", 28, 28, kBelow, &AM_View_ControlLink::create),
    row("MidiLearnPane", 200, 200, kNone, &AM_View_MidiLearnPane::create),
    row("MidiAssignMenu", 430, 12, kLeft, &AM_View_MidiAssignMenu::create),
    row("PreferencesMenu", 430, 12, kLeft, &AM_View_PreferencesMenu::create),
    row("ModulationTable", 430, 12, kLeft, &AM_View_ModulationTable::create),
    row("GraphicControl", 128, 128, kBelow, &AM_ViewGraphicControl::create),
    row("TreeGraph", 24, 24, kBelow, &AM_View_TreeGraph::create),
    row("NodeView", 240, 240, kBelow, &AM_View_NodeView::create),
    row("TagFilter", 200, 100, kNone, &AM_View_TagFilter::create),
    row("PresetBrowser", 200, 100, kNone, &AM_View_PresetBrowser::create),
    row("PresetInspector", 200, 100, kNone, &AM_View_PresetInspector::create),
    row("Layout-Spacer", 10, 10, kNone, &AM_Layout::Spacer::create),
    row("Layout-Stack", 100, 100, kNone, &AM_Layout::Stack::create),
    row("Layout-LineFlow", 100, 100, kNone, &AM_Layout::LineFlow::create),
    row("TextInput", 64, 12, kNone, &AM_View_TextInput::create),
    row("Header", 64, 12, kNone, &AM_View_Header::create),
    row("StateButton", 26, 12, kNone, &AM_StateButton::Control::create),
    row("SegmentEnvelope", 256, 64, kBelow, &AM_View_SegmentEnvelope::create),
    row("SegmentSelector", 256, 64, kBelow, &AM_View_SegmentSelector::create),
};

const AM_BuiltinColour kBuiltinColours[kBuiltinColourCount] = {
    {"black", 0x000000ff, true},
    {"white", 0xffffffff, true},
    {"grey", 0x7f7f7fff, true},
    {"red", 0xff0000ff, true},
    {"green", 0x00ff00ff, true},
    {"blue", 0x0000ffff, true},
    {"yellow", 0xffff00ff, true},
    {"orange", 0xff8800ff, true},
    {"trans white", 0xffffff80, true},
    {"trans black", 0x00000080, true},
    {"trans red", 0xff000080, true},
    {"trans green", 0x00ff0080, true},
    {"trans blue", 0x0000ff80, true},
    {"trans grey", 0x7f7f7f80, true},
    {"invisible", 0x00000000, true},
    {"grey20", 0x202020ff, true},
    {"grey40", 0x404040ff, true},
    {"grey60", 0x606060ff, true},
    {"greyA0", 0xa0a0a0ff, true},
    {"greyC0", 0xc0c0c0ff, true},
    {"WireC1", 0xff8800ff, false},
    {"WireC2", 0x8080ffff, false},
    {"WireC3", 0xff0000ff, false},
    {"WireC4", 0xffff00ff, false},
    {"WireC5", 0x60ff60ff, false},
    {"WireC6", 0xafafafff, false},
    {"CC unset", 0x00ff003f, false},
    {"CC set", 0x00ff005f, false},
    {"CC select", 0x00ff00ff, false},
};

void AM_createBuiltinColours(AM_ViewManBase& viewMan, AM_GuiScriptTarget& target)
{
    for (const AM_BuiltinColour& builtin : kBuiltinColours) {
        auto* colour = new AM_Colour(&viewMan, builtin.name, builtin.rgba);
        if (builtin.marked)
            colour->setOfferedAndNotWritten(true, true, false);
        target.addColour(colour);
    }
}
