// The control base: the preferences a control class declares. A key lives
// under the control's name (per name), its type name (per type) or its own
// owner text (global, "All"); message 74 hands the current values to the
// control.

#include "AM_View/AM_ViewControl.h"

namespace {

// Kinds of the entries a control creates: per-name keys are not saved.
constexpr int32_t kSavedView = kPreferenceSavedView;
constexpr int32_t kUnsaved = kPreferenceUnsaved;

} // namespace

// By default a class declares no keys, so the loops that set up, remove and apply preferences do
// nothing for it. An override is asked anew on each of these occasions and must give the same keys
// each time, or a listener added earlier is not removed.
void AM_ViewControl::getPreferenceKeys(std::vector<const AM_ControlPreferenceKey*>&) {}

void AM_ViewControl::preferenceChanged(const char*, const char*) {}

// With false, initPreferences still creates the entry but does not register the control as a
// listener to it.
bool AM_ViewControl::wantsPreference(const char*)
{
    return false;
}

// Adding, removing and looking up all build the group here, so they meet the same entry only while
// the name stays the same. A per-name control renamed between registering and unregistering would
// look under another group.
const char* AM_ViewControl::preferenceGroupOf(const AM_ControlPreferenceKey& key) const
{
    switch (key.scope) {
    case AM_ControlPreferenceKey::PER_NAME:
        return name;
    case AM_ControlPreferenceKey::PER_TYPE:
        return getTypeName();
    default:
        return key.owner;
    }
}

void AM_ViewControl::initPreferences()
{
    if (!viewMan) {
        return;
    }
    std::vector<const AM_ControlPreferenceKey*> keys;
    getPreferenceKeys(keys);
    for (const AM_ControlPreferenceKey* key : keys) {
        if (!key) {
            continue;
        }
        const char* group = preferenceGroupOf(*key);
        // An entry that exists keeps its value; the default only fills a gap. Of two controls of
        // one type with a per-type key, the first creates the entry and the second finds it.
        if (!viewMan->findPreference(group, key->name, key->group)) {
            const bool perName = key->scope == AM_ControlPreferenceKey::PER_NAME;
            viewMan->setPreference(group, key->name, key->defaultValue, key->group, perName ? kUnsaved : kSavedView,
                                   !perName);
        }
        if (wantsPreference(key->name)) {
            viewMan->addPreferenceListener(group, key->name, key->group, this);
        }
    }
}

void AM_ViewControl::unregisterPreferenceListeners(bool withSiblings)
{
    // The row is walked in a loop with false, so that a control does not start the walk over its
    // siblings again. Depth comes from the call on the first child below.
    if (withSiblings) {
        for (AM_ViewControl* control = this; control; control = asControl(control->nextSibling)) {
            control->unregisterPreferenceListeners(false);
        }
        return;
    }
    if (viewMan) {
        std::vector<const AM_ControlPreferenceKey*> keys;
        getPreferenceKeys(keys);
        for (const AM_ControlPreferenceKey* key : keys) {
            if (key) {
                // Removal covers each declared key without asking wantsPreference, so it does not
                // depend on the answer given at registration.
                viewMan->removePreferenceListener(preferenceGroupOf(*key), key->name, key->group, this);
            }
        }
    }
    if (auto* child = asControl(firstChild)) {
        child->unregisterPreferenceListeners(true);
    }
}

void AM_ViewControl::applyPreferenceValues()
{
    if (!viewMan) {
        return;
    }
    std::vector<const AM_ControlPreferenceKey*> keys;
    getPreferenceKeys(keys);
    for (const AM_ControlPreferenceKey* key : keys) {
        if (!key) {
            continue;
        }
        if (const char* value = viewMan->findPreference(preferenceGroupOf(*key), key->name, key->group)) {
            preferenceChanged(key->name, value);
        }
    }
    // Runs once after the last value, also when no key had one, so work that needs several values
    // together belongs there and not in preferenceChanged.
    preferencesApplied();
}
