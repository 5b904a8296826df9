/*
 * Builds the modal message boxes out of ordinary controls in the editor's own tree. A blocker pane
 * is created once per tree and reused; start deletes the box pane left in it, parses the style's
 * layout script and fills the labels. It has to run before show, which centres and reveals what
 * start found. The tree owns the controls and may be rebuilt meanwhile, so show and close first
 * check that the remembered pointers still belong to it. The derived boxes supply their texts, and
 * the request box also passes the pressed button to a callback.
 */
#include "AM_View/ViewMan/MessageBoxes/AM_View_BaseModalMessageBox.h"

#include "AM_View/AM_ViewControl.h"
#include "AM_View/ViewMan/AM_ViewMan.h"
#include "ObjectLibrary/AM_FormattedText.h"
#include "ObjectLibrary/AM_Logger.h"

#include <cstring>
#include <string_view>

namespace {

// A null start gives null, so lookups can be chained without a test after each step.
AM_ViewControl* findNamed(AM_ViewControl* start, const char* name)
{
    return start ? asControl(AM_GuiObject::findChildByName(start, name)) : nullptr;
}

// A part of the box: searched only below the blocker pane, so a skin's own
// control of the same name is never taken for it.
AM_ViewControl* findPart(AM_ViewControl* blocker, const char* name)
{
    return blocker ? findNamed(asControl(blocker->getFirstChild()), name) : nullptr;
}

// A null control is skipped, so show can pass on parts that start did not find.
void showControl(AM_ViewControl* control)
{
    if (control) {
        control->setVisible(true, AM_ViewControl::ALL_LAYERS, false);
        control->invalidate();
    }
}

// At most limit bytes of text, not ending inside a UTF-8 sequence.
std::string cutText(std::string text, size_t limit)
{
    if (text.size() <= limit) {
        return text;
    }
    // Since the text is longer than limit, text[end] is the first byte to be dropped. If it is a
    // continuation byte, the cut moves back to the start of its character: "abcé" has 5 bytes, and
    // with a limit of 4 the cut moves from 4 to 3 and leaves "abc".
    size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    text.resize(end);
    return text;
}

} // namespace

// Null texts become empty ones. No control is created here; that waits for start, which returns
// false without an owner.
AM_View_BaseModalMessageBox::AM_View_BaseModalMessageBox(const char* titleText, const char* messageText,
                                                         const char* confirm, const MessageBoxStyle& boxStyle,
                                                         AM_ViewMan* owner)
    : style(boxStyle), title(titleText ? titleText : ""), message(messageText ? messageText : ""),
      confirmText(confirm ? confirm : ""), viewMan(owner)
{
}

AM_ViewControl* AM_View_BaseModalMessageBox::createModalBlockerPane(AM_ViewMan& owner)
{
    AM_ViewControl* top = owner.getFirstTopControl();
    if (!top) {
        return nullptr;
    }
    // Found by name, so later boxes share the pane made for the first one, as long as this tree
    // lives.
    if (AM_ViewControl* existing = findNamed(top, BLOCKER_PANE)) {
        return existing;
    }
    auto* first = asControl(top->getFirstChild());
    if (!first) {
        return nullptr;
    }
    // The pane covers the area of the top control's first child; without such a child there is
    // nothing to measure and no pane is made.
    float rect[4];
    first->copyBounds(rect);
    AM_ViewControl* pane = owner.createControl("Pane", rect);
    if (!pane) {
        return nullptr;
    }
    // Never written with the skin, never edited, and under every box.
    pane->setOfferedAndNotWritten(false, true, false);
    pane->setState(pane->getState() & ~AM_ViewControl::STATE_EDIT);
    pane->readLayoutProperty("hideOnInit", 0, "YES");
    pane->setColourSlot(owner.findColour("trans black"), 0);
    pane->setOverlayLevel(BLOCKER_LEVEL);
    pane->setName(BLOCKER_PANE);
    top->addChildControl(pane, AM_ViewControl::ALL_LAYERS, false);
    // addChildControl makes it as visible as its parent: it waits hidden.
    pane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    top->invalidate();
    return pane;
}

// True only when the blocker pane and every part the style asks for were found. After false, some
// of the part pointers may be set all the same.
bool AM_View_BaseModalMessageBox::start()
{
    if (!viewMan || !style.layout) {
        return false;
    }
    bool complete = false;
    blockerPane = createModalBlockerPane(*viewMan);
    if (blockerPane) {
        // The box pane of the box before this one goes now.
        if (AM_ViewControl* old = findPart(blockerPane, BOX_PANE)) {
            old->invalidate();
            old->removeFromTree();
            delete old;
        }
        viewMan->parseGuiScriptText(style.layout, BLOCKER_PANE, 0);
        complete = true;
    }
    const auto part = [&](const char* name) {
        AM_ViewControl* found = findPart(blockerPane, name);
        // A missing part is noted but does not stop the search, so the remaining parts are still
        // looked up and filled.
        complete = complete && found;
        return found;
    };
    const auto label = [&](const char* name, const std::string& text) {
        AM_ViewControl* found = part(name);
        if (found) {
            found->takeCaptionText(text.c_str());
        }
        return found;
    };
    boxPane = part(BOX_PANE);
    if (style.hasAbortButton) {
        abortButton = part("ModalMessageAbortButton");
        abortLabel = label("ModalMessageAbortLabel", getAbortText());
    }
    confirmButton = part("ModalMessageConfirmButton");
    if (style.hasDisagreeButton) {
        disagreeButton = part("ModalMessageDisagreeButton");
        disagreeLabel = label("ModalMessageDisagreeLabel", getDisagreeText());
    }
    confirmLabel = label("ModalMessageConfirmLabel", getConfirmText());
    headlineLabel = label("ModalMessageHeadlineLabel", getTitle());
    messageLabel = label("ModalMessageMessageLabel", getMessage());
    return complete && messageLabel;
}

bool AM_View_BaseModalMessageBox::partsStillThere()
{
    // The tree may have been rebuilt since start (a theme switch): the parts
    // are used only while the blocker pane and the box pane are still the ones
    // start found.
    AM_ViewControl* top = viewMan ? viewMan->getFirstTopControl() : nullptr;
    // The order of the tests matters. The first only compares the blocker's address with what the
    // tree holds now; the second looks inside the blocker and may run only once it is known to be
    // in the tree.
    if (blockerPane && findNamed(top, BLOCKER_PANE) == blockerPane && findPart(blockerPane, BOX_PANE) == boxPane) {
        return true;
    }
    // All pointers are dropped together, so a later show or close ends at the first test.
    blockerPane = boxPane = abortButton = confirmButton = disagreeButton = nullptr;
    abortLabel = confirmLabel = disagreeLabel = headlineLabel = messageLabel = nullptr;
    return false;
}

void AM_View_BaseModalMessageBox::show()
{
    // The check above also passes when no box pane was found, since null then equals null; hence
    // the separate test.
    if (!partsStillThere() || !boxPane) {
        return;
    }
    float blocker[4];
    float box[4];
    blockerPane->copyBounds(blocker);
    boxPane->copyBounds(box);
    // A box of 400 x 200 in a blocker of 800 x 600 at (0, 0) goes to (200, 200). A box larger than
    // the blocker stays centred and sticks out equally on both sides.
    const float centre[2] = {blocker[0] + (blocker[2] - box[2]) / 2.0f, blocker[1] + (blocker[3] - box[3]) / 2.0f};
    boxPane->moveTo(centre, false);
    showControl(boxPane);
    showControl(confirmButton);
    showControl(confirmLabel);
    showControl(headlineLabel);
    showControl(messageLabel);
    if (style.hasAbortButton) {
        showControl(abortButton);
        showControl(abortLabel);
    }
    if (style.hasDisagreeButton) {
        showControl(disagreeLabel);
        showControl(disagreeButton);
    }
    showControl(blockerPane);
    if (viewMan && blockerPane->getOverlayLevel() != 0) {
        // Listed again, so that it lies above the overlays shown since.
        viewMan->addOverlayPane(blockerPane, false, 0);
        viewMan->addOverlayPane(blockerPane, true, 0);
    }
}

// Hides only the blocker pane and takes it off the overlay list. The box pane stays below it until
// the next start deletes it.
void AM_View_BaseModalMessageBox::close()
{
    if (!partsStillThere()) {
        return;
    }
    blockerPane->invalidate();
    blockerPane->setVisible(false, AM_ViewControl::ALL_LAYERS, false);
    if (viewMan && blockerPane->getOverlayLevel() != 0) {
        viewMan->addOverlayPane(blockerPane, false, 0);
    }
}

void AM_View_BaseModalMessageBox::closeAndFinish()
{
    close();
    // Set even when close found its parts gone, so a box whose tree was rebuilt still counts as
    // finished.
    done = true;
}

// --- the boxes of the engine's messages ------------------------------------------------

AM_View_SimpleMessageBox::AM_View_SimpleMessageBox(AM_ViewMan* owner, const char* titleText, size_t titleLength,
                                                   const char* messageText)
    : AM_View_BaseModalMessageBox(nullptr, messageText, "OK", confirmOnlyStyle, owner)
{
    // The title need not end in a null byte, so the base gets none and the text is read here, up
    // to titleLength bytes or an earlier null: "Error" with a length of 4 gives "Erro".
    if (titleText) {
        title.assign(titleText, strnlen(titleText, titleLength));
    }
}

AM_View_BaseLatencyEmergencyMessageBox::AM_View_BaseLatencyEmergencyMessageBox(AM_ViewMan* owner)
    : AM_View_BaseModalMessageBox(TITLE, MESSAGE, "OK", confirmOnlyStyle, owner)
{
}

AM_View_WavetableFileMissingMessageBox::AM_View_WavetableFileMissingMessageBox(AM_ViewMan* owner,
                                                                               const char* fileName)
    : AM_View_BaseModalMessageBox(TITLE, "empty", "OK", confirmOnlyStyle, owner)
{
    message = formatMessage(fileName);
}

std::string AM_View_WavetableFileMissingMessageBox::formatMessage(const char* fileName)
{
    const std::string text = formatText("Wavetable file '%s' could not be found in preset or wavetable directory. "
                                        "Maybe it was moved or renamed.\nPlease check wavetable settings.",
                                        fileName ? fileName : "");
    // Leaves room for a terminator within MESSAGE_CAPACITY. The file name comes early in the text,
    // so a long one costs the advice at the end first.
    return cutText(text, MESSAGE_CAPACITY - 1);
}

// A style number outside the table falls back to style 0. The base copies the texts into its own
// strings, so they outlast request; only the callback is moved out of it.
AM_View_RequestMessageBox::AM_View_RequestMessageBox(AM_ViewMan* owner, AM_ViewManBase::MessageBoxRequest request)
    : AM_View_BaseModalMessageBox(request.title.c_str(), request.message.c_str(), request.confirmText.c_str(),
                                  AM_MESSAGE_BOX_STYLES[request.style >= 0 && request.style < AM_MESSAGE_BOX_STYLE_COUNT
                                                            ? request.style
                                                            : 0],
                                  owner),
      answered(std::move(request.answered))
{
}

// Marks the box as done but does not hide it; that is left to close.
void AM_View_RequestMessageBox::answer(AM_ViewManBase::MessageBoxButton button)
{
    done = true;
    if (answered) {
        // Once: a second button press before the next idle reports nothing.
        auto callback = std::move(answered);
        // Moving from the callback need not empty it, so it is cleared explicitly, and before the
        // call: a callback that leads back into answer then finds nothing to report.
        answered = nullptr;
        callback(button);
    }
}
