// libFuzzer target: arbitrary bytes as the text of a preset being converted
// to NKS. The sound information is built from it (or an NKS exception is
// thrown), and what is built, with the patch chunk, writes into an NKS
// container that reads back.
#include "nks/NKS_DefaultMapping.h"
#include "nks/NKS_File.h"
#include "nks/NKS_SoundInfoBuilder.h"
#include "presets/AM_TagModel.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string patch(reinterpret_cast<const char*>(bytes), size);
    try {
        const AM_Tags::Description tags;
        const std::unique_ptr<NKS_DefaultMapping> mapping = NKS_DefaultMapping::fromDescription(tags);
        NKS_Data data;
        NksSoundInfoSource source{"Fuzz", "tarvo", "INST", {"Drumkrake"}};
        buildNksSoundInfo(&data, source, mapping.get(), patch.data(), patch.size(), tags);
        const std::string chunk = makeNksPatchData("Fuzz", patch);
        data.setPatchData(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size());
        NKS_RiffFile out("NIKS");
        for (const char* id : {"NISI", "NICA", "PLID", "PCHK"})
            out.addSubChunk(id, 0);
        NKS_File(&out, &data).write();
        const std::vector<std::uint8_t> written = out.serialize();
        NKS_RiffFile again = NKS_RiffFile::parse(written.data(), written.size());
        NKS_Data reread;
        NKS_File(&again, &reread).read();
    } catch (const std::exception&) {
    }
    return 0;
}
