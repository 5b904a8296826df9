// The view manager: the storage side of the view preferences. Values live in
// the product's AM_PreferencesView (AM_ViewMan_Process.h); every operation
// finds it through the product entry and does nothing without one.

#include "AM_View/ViewMan/AM_ViewMan.h"

#include "AM_View/ViewMan/AM_ViewMan_Process.h"
#include "ObjectLibrary/AM_Logger.h"
#include "graphics/AM_Graphic.h"

#include <cstring>

namespace {

// Texts from outside that do not fit an entry's 32-byte fields.
bool fitsEntry(const char* text)
{
    return text && strnlen(text, PreferenceEntry::kTextSize) < PreferenceEntry::kTextSize;
}

} // namespace

void AM_ViewMan::loadPreferences()
{
    findProductEntry();
    AM_Preferences::load(&productInfo, this);
}

void AM_ViewMan::setPreference(const char* group, const char* name, const char* value, int32_t id, int32_t kind,
                               bool save)
{
    AM_Preferences::set(getPreferencesView(), group, name, value, id, kind, &productInfo, save, true);
}

void AM_ViewMan::setPreferenceQuietly(const char* group, const char* name, const char* value, int32_t id,
                                      int32_t kind, bool save)
{
    AM_Preferences::set(getPreferencesView(), group, name, value, id, kind, &productInfo, save, false);
}

void AM_ViewMan::setPreferenceChoices(const char* group, const char* name, int32_t id,
                                      std::span<const FixedString32> choices)
{
    if (PreferenceEntry* entry = AM_Preferences::findEntry(getPreferencesView(), group, name, id)) {
        AM_Preferences::setChoices(entry, choices);
    }
}

const char* AM_ViewMan::findPreference(const char* group, const char* name, int32_t id)
{
    const PreferenceEntry* entry = AM_Preferences::findEntry(getPreferencesView(), group, name, id);
    return entry ? entry->value : nullptr;
}

AM_ViewManBase::PreferenceStamp AM_ViewMan::getPreferenceStamp()
{
    if (AM_Preferences::isLoading()) {
        return {};
    }
    return {getPreferencesView(), AM_Preferences::revision()};
}

void AM_ViewMan::addPreferenceListener(const char* group, const char* name, int32_t id,
                                       AM_View_IPreferenceListener* listener)
{
    AM_Preferences::addListener(AM_Preferences::findEntry(getPreferencesView(), group, name, id), listener);
}

void AM_ViewMan::removePreferenceListener(const char* group, const char* name, int32_t id,
                                          AM_View_IPreferenceListener* listener)
{
    AM_Preferences::removeListener(AM_Preferences::findEntry(getPreferencesView(), group, name, id), listener);
}

bool AM_ViewMan::getKeyControl()
{
    const char* value = findPreference("AllViews", "KeyControl", 0);
    return value && std::strcmp(value, "YES") == 0;
}

void AM_ViewMan::setKeyControl(bool on)
{
    setPreference("AllViews", "KeyControl", on ? "YES" : "NO", 0, kPreferenceSavedView, true);
}

void AM_ViewMan::setGammaIndex(int32_t index)
{
    if (index < 0 || index >= kGammaCount) {
        index = kNeutralGamma;
    }
    const char* stored = findPreference("AllViews", "Graphics Gamma", 0);
    if (stored && std::strcmp(stored, kGammaNames[index]) == 0) {
        return;
    }
    AM_ViewManBase::setGammaIndex(index);
    if (firstGraphic) {
        firstGraphic->adjustmentsChanged(true, index);
    }
    // The images are drawn anew in the new gamma.
    invalidateRect(nullptr);
}

void AM_ViewMan::storePreference(const char* group, const char* name, const char* value, int32_t id,
                                 int32_t storageClass, bool save)
{
    // A file or skin text longer than a field would be cut into another
    // entry's name or a different value: it is ignored instead.
    if (!fitsEntry(group) || !fitsEntry(name) || !fitsEntry(value)) {
        logMessage("Preference ignored: a text of %s:%s does not fit 31 characters\n", group ? group : "",
                   name ? name : "");
        return;
    }
    setPreference(group, name, value, id, storageClass, save);
}

const char* AM_ViewMan::getPreferenceValue(const char* group, const char* name, int32_t id)
{
    return findPreference(group, name, id);
}

void AM_ViewMan::setAuthor(const char* text)
{
    setAuthorName(text);
}
