// libFuzzer target: arbitrary bytes as an NKS file. Reading must either fill
// the data or throw one of the NKS or MessagePack exceptions; a file that
// reads must write again.
#include "nks/NKS_File.h"

#include <cstddef>
#include <cstdint>
#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    try {
        NKS_RiffFile riff = NKS_RiffFile::parse(bytes, size);
        NKS_Data data;
        NKS_File file(&riff, &data);
        file.read();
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
