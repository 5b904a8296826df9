// Feeds arbitrary bytes to the preferences reader as file text and checks
// that every setting it reports survives the writer's encoding: cut to its
// field as the store does, written as a record line and read again, it must
// come back byte for byte. The audio side's extractor reads the same text.

#include "AudioModulesFrame/AM_AudioPreferences.h"
#include "AudioModulesFrame/AM_Preferences.h"
#include "ObjectLibrary/AM_PreferencesText.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Setting
{
    std::string group, name, value, author;
    std::int32_t id = 0;
    std::int32_t storageClass = 0;
    bool isAuthor = false;
};

class Collector : public AM_IPreferencesStorage
{
public:
    void storePreference(const char* group, const char* name, const char* value, std::int32_t id,
                         std::int32_t storageClass, bool save) override
    {
        if (save || (storageClass != 0 && storageClass != 3))
            std::abort();
        settings.push_back({group, name, value, "", id, storageClass, false});
    }
    const char* getPreferenceValue(const char*, const char*, std::int32_t) override { return nullptr; }
    void setAuthor(const char* text) override { settings.push_back({"", "", "", text, 0, 0, true}); }
    std::vector<Setting> settings;
};

std::string cut(const std::string& text, std::size_t maxBytes)
{
    return text.substr(0, utf8CutLength(text, maxBytes));
}

void readBack(const std::string& line, Collector& into)
{
    into.settings.clear();
    AM_Preferences::readText(line.c_str(), line.size(), &into);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Collector collector;
    AM_Preferences::readText(text.c_str(), text.size(), &collector);

    AudioPreferenceList list;
    fillDefaultAudioPreferences(list, true, true);
    AudioPreferenceExtractor extractor(list);
    AM_Preferences::readText(text.c_str(), text.size(), &extractor);
    for (int i = 0; i < list.size(); ++i)
        if (!list.at(i))
            std::abort();

    Collector again;
    for (const Setting& setting : collector.settings) {
        if (setting.isAuthor) {
            const std::string author = cut(setting.author, 126);
            readBack("V_PROPERTY name='Author' id='0' value='" +
                         encodeRecordText(author, AM_RecordTextPart::Plain) + "'\n",
                     again);
            if (again.settings.size() != 1 || again.settings[0].author != author)
                std::abort();
            continue;
        }
        const std::string group = cut(setting.group, 31);
        const std::string name = cut(setting.name, 31);
        const std::string value = cut(setting.value, 31);
        if (group.empty())
            continue; // a leading colon is never a separator: no empty group can be stored
        readBack("V_PROPERTY name='Preference' id='" + std::to_string(setting.id) + "' value='" +
                     encodeRecordText(group, AM_RecordTextPart::Group) + ":" +
                     encodeRecordText(name, AM_RecordTextPart::Name) + ":" +
                     encodeRecordText(value, AM_RecordTextPart::Value) + "'\n",
                 again);
        if (again.settings.size() != 1 || again.settings[0].group != group || again.settings[0].name != name ||
            again.settings[0].value != value || again.settings[0].id != setting.id)
            std::abort();
    }
    return 0;
}
