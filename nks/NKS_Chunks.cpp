/*
 * Packs and unpacks the MessagePack bodies of the NKS chunks and builds controller pages from a
 * layout. Writing puts out a map or array header with its element count first, so the count has to
 * match what is packed after it. Reading goes through readArray, which appends to the members, so
 * a chunk filled twice accumulates entries. The sound description and the controller pages are
 * validated before the first byte is packed; parameter entries and the plug-in identification are
 * not. An element of the wrong MessagePack type raises msgpack::type_error, which is not an
 * AM_Exception.
 */
#include "nks/NKS_Chunks.h"

#include "nks/AM_Exception.h"

namespace {

constexpr std::size_t kControllersPerPage = 8;

std::string textOf(const msgpack::object& object)
{
    // The object's payload is a union, so via.str may be read only once the type is known to be
    // STR.
    if (object.type != msgpack::type::STR)
        throw msgpack::type_error();
    // A MessagePack string has a length and no terminating zero, hence pointer and size.
    return std::string(object.via.str.ptr, object.via.str.size);
}

// Requires an array object, since via.array is read without a type check. Texts are appended one
// at a time, so a wrong element leaves the earlier ones in the list.
void appendTexts(const msgpack::object& array, std::vector<std::string>& texts)
{
    for (std::uint32_t i = 0; i < array.via.array.size; ++i)
        texts.push_back(textOf(array.via.array.ptr[i]));
}

} // namespace

std::size_t SoundInfoChunk::write(NKS_Packer& out)
{
    // Comes before any packing, so an exception from validation leaves the output untouched.
    doValidateState();
    const std::size_t start = out.length();
    // The header announces the number of pairs, and empty lists are left out of both the count and
    // the output. Three scalar values, a bank chain, one type and no modes give 3 + 1 + 1 + 0 = 5.
    // A new list needs its term here as well as its block below.
    const std::size_t entries = getValues().size() + (bankChain.empty() ? 0 : 1) + (types.empty() ? 0 : 1)
                                + (modes.empty() ? 0 : 1);
    out.packer.pack_map(static_cast<std::uint32_t>(entries));
    writeValues(out);
    if (!bankChain.empty()) {
        packRawText("bankchain", out);
        packTextList(bankChain, out);
    }
    if (!types.empty()) {
        packRawText("types", out);
        out.packer.pack_array(static_cast<std::uint32_t>(types.size()));
        for (const std::vector<std::string>& path : types)
            packTextList(path, out);
    }
    if (!modes.empty()) {
        packRawText("modes", out);
        packTextList(modes, out);
    }
    return out.length() - start;
}

bool SoundInfoChunk::validateState()
{
    // Only the first entry is checked; later entries of the chain may be empty.
    if (bankChain.empty() || bankChain.front().empty())
        throw ValueNotSetException("bankChain has to have at least one entry\n");
    return true;
}

void SoundInfoChunk::readArray(const std::string& key, const msgpack::object& array)
{
    if (key == "bankchain") {
        appendTexts(array, bankChain);
    } else if (key == "modes") {
        appendTexts(array, modes);
    } else if (key == "types") {
        // Each inner array is one type path (type, sub-type); further
        // elements are ignored. Paths are appended, one per inner array, so
        // texts never land in paths that do not exist.
        std::vector<std::vector<std::string>> paths;
        for (std::uint32_t i = 0; i < array.via.array.size; ++i) {
            const msgpack::object& inner = array.via.array.ptr[i];
            if (inner.type != msgpack::type::ARRAY)
                throw msgpack::type_error();
            std::vector<std::string> path;
            for (std::uint32_t j = 0; j < inner.via.array.size && j < 2; ++j)
                path.push_back(textOf(inner.via.array.ptr[j]));
            // An empty inner array still counts as a path, with no texts in it.
            paths.push_back(std::move(path));
        }
        // Joined only after the whole array was converted, so a type_error halfway leaves the
        // member as it was, unlike "bankchain" and "modes".
        types.insert(types.end(), paths.begin(), paths.end());
    }
}

ParameterAssignmetChunk::ParameterAssignmetChunk() : MsgPackChunk(ParameterAssignmetChunkProperty::id)
{
    // Gives untouched slots and the padding entries in ControllerAssignmentChunk::write their
    // name.
    setStringValue(&ParameterAssignmetChunkProperty::name, "unassigned");
}

std::size_t ParameterAssignmetChunk::write(NKS_Packer& out)
{
    const std::size_t start = out.length();
    out.packer.pack_map(static_cast<std::uint32_t>(getValues().size()));
    writeValues(out);
    return out.length() - start;
}

std::size_t ControllerAssignmentChunk::write(NKS_Packer& out)
{
    doValidateState();
    const std::size_t start = out.length();
    out.packer.pack_map(1);
    packRawText("ni8", out);
    out.packer.pack_array(static_cast<std::uint32_t>(pages.size()));
    for (std::vector<ParameterAssignmetChunk>& page : pages) {
        // Eight is declared whatever the page holds, so exactly eight maps must follow. A page of
        // three entries gets five padding maps; a page of ten loses its last two.
        out.packer.pack_array(static_cast<std::uint32_t>(kControllersPerPage));
        std::size_t written = 0;
        for (ParameterAssignmetChunk& entry : page) {
            if (written == kControllersPerPage)
                break;
            entry.write(out);
            ++written;
        }
        for (; written < kControllersPerPage; ++written)
            ParameterAssignmetChunk().write(out);
    }
    return out.length() - start;
}

bool ControllerAssignmentChunk::validateState()
{
    if (pages.empty())
        throw ValueNotSetException("no pages!");
    for (std::vector<ParameterAssignmetChunk>& page : pages) {
        // Holds the last section seen on this page and starts afresh on the next one. Entries
        // without a section do not reset it, so "Filter", none, "Filter" is refused just like two
        // adjacent "Filter" entries.
        std::string previous;
        for (ParameterAssignmetChunk& entry : page) {
            entry.doValidateState();
            if (!entry.hasValue(&ParameterAssignmetChunkProperty::section))
                continue;
            const std::string& section = entry.findValue(&ParameterAssignmetChunkProperty::section).getStringValue();
            if (!previous.empty() && previous == section)
                throw NotStandardConformException(formatString(
                    "Two controllers with same section name \"%s\" next to each other, on the same page. NI really "
                    "doesn't like that.. Death by snu snu!!",
                    section.c_str()));
            previous = section;
        }
    }
    return true;
}

void ControllerAssignmentChunk::readArray(const std::string& key, const msgpack::object& array)
{
    if (key != "ni8")
        return;
    for (std::uint32_t i = 0; i < array.via.array.size; ++i) {
        const msgpack::object& inner = array.via.array.ptr[i];
        if (inner.type != msgpack::type::ARRAY)
            throw msgpack::type_error();
        std::vector<ParameterAssignmetChunk> page;
        for (std::uint32_t j = 0; j < inner.via.array.size && j < kControllersPerPage; ++j) {
            ParameterAssignmetChunk entry;
            entry.readMap(inner.via.array.ptr[j]);
            page.push_back(std::move(entry));
        }
        // Short pages are kept short, as write pads them. Pages completed before an exception stay
        // in the chunk.
        pages.push_back(std::move(page));
    }
}

std::size_t PluginInfoChunk::write(NKS_Packer& out)
{
    const std::size_t start = out.length();
    out.packer.pack_map(static_cast<std::uint32_t>(getValues().size()));
    writeValues(out);
    return out.length() - start;
}

// The result is not validated here: an empty range yields no pages, and two successive sections of
// the same name pass until validateState sees them.
ControllerAssignmentChunk ControllerAssignmentChunk::fillFromMapping(
    std::vector<AM_ControllerLayoutPage>::const_iterator first, std::vector<AM_ControllerLayoutPage>::const_iterator last)
{
    ControllerAssignmentChunk chunk;
    for (auto page = first; page != last; ++page) {
        // Creates eight default entries at once, so slots the layout does not reach stay
        // "unassigned".
        std::vector<ParameterAssignmetChunk>& slots = chunk.pages.emplace_back(kControllersPerPage);
        std::size_t slot = 0;
        for (const AM_ControllerLayoutPageSection& section : page->sections) {
            // The section's name goes on its first parameter that has a record.
            bool sectionPending = true;
            for (const AM_ControllerLayoutParameter& parameter : section.parameters) {
                // The slot number runs on across the sections of a page, and parameters without a
                // record use one up too. Sections of five and four parameters therefore throw at
                // the ninth.
                if (slot == kControllersPerPage)
                    throw IndexOutOfBoundsException(
                        formatString("Error: index %d out of bounds, only 8 params exist", static_cast<int>(slot)));
                ParameterAssignmetChunk& entry = slots[slot];
                if (parameter.parameter != nullptr) {
                    entry.setIntValue(&ParameterAssignmetChunkProperty::id, parameter.parameter->publicIndex);
                    entry.setStringValue(&ParameterAssignmetChunkProperty::name, parameter.name);
                    // Writing the name on every parameter would make neighbours share a section,
                    // which validateState refuses. The flag stays set past parameters without a
                    // record: if the first has none, the second carries the name.
                    if (sectionPending) {
                        entry.setStringValue(&ParameterAssignmetChunkProperty::section, section.name);
                        sectionPending = false;
                    }
                } else {
                    entry.setStringValue(&ParameterAssignmetChunkProperty::name, "unset");
                }
                entry.setBoolValue(&ParameterAssignmetChunkProperty::autoname, false);
                entry.setBoolValue(&ParameterAssignmetChunkProperty::vflag, false);
                ++slot;
            }
        }
    }
    return chunk;
}
