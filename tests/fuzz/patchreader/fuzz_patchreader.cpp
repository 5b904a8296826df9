// Fuzzes AM_ParaMan::readPatch the way preset files and host states reach it.
// The first input byte chooses how the text is read:
//   bits 0-1  mode (preset, reapply, module preset into Env1, host state)
//   bit 2     option lines enabled
//   bit 3     the instance holds the fixture state first (locks, meta texts, blocks)
//   bit 4     a change of the nesting module reads the same text again as a
//             module preset, from inside the read (nested reads); at most
//             kNestedReads of them per input, since a text that changes the
//             module on several lines would otherwise fan out exponentially
//             over the nesting depth (a harness limit, not one of the reader)
// The rest is the text, in a buffer of exactly its length (no terminating
// zero), so any read beyond the given length is caught.
//
// The two instances (plain, and holding the fixture state) are built once per
// process: building and freeing one costs far more than a read. Before each
// input the instance is brought back to the state it was built with: every
// lock undone, then its own text read back (locks set again for the fixture).

#include "tests/AudioModulesFrame/AM_PatchReaderTestKit.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kNestedReads = 40;

struct Instance {
    AM_PatchReaderTest::ReaderRig rig;
    AM_PatchReaderTest::RecordingConverter converter;
    std::vector<char> baseline;

    explicit Instance(bool fixture)
    {
        rig.owner.converters["Other"] = &converter;
        rig.owner.featureTags = "Auto";
        rig.owner.preferences = {{"Auto Tag Features", 2}};
        if (fixture)
            rig.setFixtureState();
        const AM_PatchTextBuffer text = rig.pcore->writeBinarySection(true, nullptr);
        baseline.assign(text.data(), text.data() + text.length());
        locks = lockedIndices();
    }

    void restore()
    {
        AM_ParaMan& pcore = *rig.pcore;
        pcore.setSelectedModule(0);
        pcore.setOptionLinesEnabled(false);
        rig.nest->onChange = nullptr;
        converter.calls.clear();
        for (int index = 0; index < pcore.getCatalogueCount(); ++index)
            pcore.clearCatalogueFlags(index, AM_ParamFlagLocked);
        pcore.readPatch(baseline.data(), static_cast<int>(baseline.size()), AM_PatchReadPreset);
        for (int index : locks)
            pcore.setCatalogueFlags(index, AM_ParamFlagLocked);
    }

private:
    std::vector<int> lockedIndices() const
    {
        std::vector<int> found;
        for (int index = 0; index < rig.pcore->getCatalogueCount(); ++index)
            if ((rig.pcore->getCatalogueEntry(index)->flags & AM_ParamFlagLocked) != 0)
                found.push_back(index);
        return found;
    }
    std::vector<int> locks;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    const std::uint8_t flags = data[0];
    const std::vector<char> text(reinterpret_cast<const char*>(data) + 1, reinterpret_cast<const char*>(data) + size);
    const std::string nestedText(text.begin(), text.end());

    static Instance plain(false);
    static Instance fixture(true);
    Instance& instance = (flags & 0x8) != 0 ? fixture : plain;
    instance.restore();
    AM_PatchReaderTest::ReaderRig& rig = instance.rig;
    rig.pcore->setOptionLinesEnabled((flags & 0x4) != 0);
    int nestedReads = 0;
    if ((flags & 0x10) != 0) {
        rig.nest->onChange = [&](int, const void*) {
            if (++nestedReads <= kNestedReads)
                rig.pcore->handleMessage(nullptr, 91, rig.nest->getId(), const_cast<char*>(nestedText.c_str()));
        };
    }
    const int mode = flags & 0x3;
    if (mode == AM_PatchReadModulePreset)
        rig.pcore->setSelectedModule(rig.env1->getId());
    rig.pcore->readPatch(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()), mode);
    rig.pcore->setSelectedModule(0);
    // The instance must still write a text after whatever was read.
    rig.pcore->writeBinarySection(true, nullptr);
    rig.nest->onChange = nullptr;  // it refers to this input
    return 0;
}
