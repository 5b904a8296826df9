#pragma once
// The owner interfaces of the text and state controls: the view that builds
// a text input, a header or a state button implements the ones it needs and
// hands itself in; the control calls them on the editor thread and never
// owns them. Every default answers "not handled" and does nothing, so an
// owner overrides only what it uses.

#include <cstdint>

class AM_ViewControl;
class AM_View_TextInput;
class AM_View_Header;

/// Told when a text input's dialog closed.
class AM_TextInputDelegate {
public:
    /// [main] The dialog closed: text is the field's text cut at its first
    /// zero; cancelled is true when the dialog delivered no text (the text is
    /// then unchanged). Called once per dialog.
    virtual void textInputFinished(AM_View_TextInput* input, const char* text, bool cancelled)
    {
        (void)input;
        (void)text;
        (void)cancelled;
    }

protected:
    ~AM_TextInputDelegate() = default;
};

/// Told after a header opened or closed its section.
class AM_EnflateListener {
public:
    /// [main] The header's collapsed flag has just been toggled by a click.
    virtual void enflateChanged(AM_View_Header* header) { (void)header; }

protected:
    ~AM_EnflateListener() = default;
};

/// The answer to a context click offered to a menu delegate.
struct AM_ContextClickResult {
    /// The delegate took the click; the control does nothing more with it.
    bool handled = false;
    /// What the control's press answers when handled (true: a drag follows).
    bool result = false;
};

/// Offered context clicks (a press with modifier bit 2) before the control
/// acts on them, and the menu of a button's press (C3's button).
class AM_View_MenuDelegate {
public:
    /// [main] A context click at position (view units) with the press's
    /// modifiers; not handled by default.
    virtual AM_ContextClickResult contextClick(AM_ViewControl* control, const float position[2], int32_t modifiers)
    {
        (void)control;
        (void)position;
        (void)modifiers;
        return {};
    }
    /// [main] A control asks its owner for a context menu at position; true
    /// when the owner showed one. Not handled by default.
    virtual bool controlContextMenu(AM_ViewControl* control, const float position[2], int32_t modifiers)
    {
        (void)control;
        (void)position;
        (void)modifiers;
        return false;
    }

protected:
    ~AM_View_MenuDelegate() = default;
};

/// The mouse events of a state button, handled by its owner.
class AM_View_MouseDelegate {
public:
    /// [main] The events in view units; mouseDown answers whether the press
    /// is taken (a drag and a release follow). Not taken by default.
    virtual void doubleClick(AM_ViewControl* control, const float position[2], int32_t modifiers)
    {
        (void)control;
        (void)position;
        (void)modifiers;
    }
    virtual bool mouseDown(AM_ViewControl* control, const float position[2], int32_t modifiers)
    {
        (void)control;
        (void)position;
        (void)modifiers;
        return false;
    }
    virtual void mouseDrag(AM_ViewControl* control, const float position[2])
    {
        (void)control;
        (void)position;
    }
    virtual void mouseUp(AM_ViewControl* control, const float position[2])
    {
        (void)control;
        (void)position;
    }

protected:
    ~AM_View_MouseDelegate() = default;
};

/// The progress a state button shows.
class AM_View_ProgressDelegate {
public:
    /// [main] The fraction done, asked at every drawing; 1 or more is
    /// complete. Complete by default.
    virtual float getProgress(AM_ViewControl* control)
    {
        (void)control;
        return 1.0f;
    }

protected:
    ~AM_View_ProgressDelegate() = default;
};
