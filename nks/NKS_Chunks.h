#pragma once
// The four chunk kinds of an NKS file: sound description (NISI), controller
// pages (NICA) made of parameter-assignment entries, plug-in identification
// (PLID). Each adds its array members and map header to MsgPackChunk.

#include "nks/AM_ControllerLayout.h"
#include "nks/NKS_MsgPackChunk.h"

#include <string>
#include <vector>

/// The sound description: scalar keys in the base, arrays here.
class SoundInfoChunk : public MsgPackChunk
{
public:
    /// [main] An empty description.
    SoundInfoChunk() : MsgPackChunk(SoundInfoChunkProperty::modes) {}

    /// [main] Validates, then writes the scalar keys, "bankchain", "types"
    /// and "modes" (the non-empty ones) as one map.
    std::size_t write(NKS_Packer& packer) override;
    /// [main] ValueNotSetException unless the first bank-chain entry is set.
    bool validateState() override;
    bool acceptsNestedMap(const std::string&) const override { return false; }
    /// [main] Appends "bankchain", "types" and "modes" arrays; other keys ignored.
    void readArray(const std::string& key, const msgpack::object& array) override;

    std::vector<std::string> bankChain;
    /// Type paths: a type and, when present, a sub-type.
    std::vector<std::vector<std::string>> types;
    std::vector<std::string> modes;
};

/// One controller slot of a page; starts with the name "unassigned".
class ParameterAssignmetChunk : public MsgPackChunk
{
public:
    /// [main] An entry named "unassigned".
    ParameterAssignmetChunk();

    /// [main] Writes the entry's values as one map, without validation.
    std::size_t write(NKS_Packer& packer) override;
    bool validateState() override { return true; }
    bool acceptsNestedMap(const std::string&) const override { return false; }
    void readArray(const std::string&, const msgpack::object&) override {}
};

/// The controller pages, each at most eight entries, under the key "ni8".
class ControllerAssignmentChunk : public MsgPackChunk
{
public:
    /// [main] No pages.
    ControllerAssignmentChunk() : MsgPackChunk(ControllerAssignmetChunkProperty::ni8) {}

    /// [main] Validates, then writes {"ni8": pages}; every page is declared
    /// with eight elements and shorter pages are padded with "unassigned".
    std::size_t write(NKS_Packer& packer) override;
    /// [main] No pages: ValueNotSetException; neighbouring entries of a page
    /// sharing a section: NotStandardConformException.
    bool validateState() override;
    bool acceptsNestedMap(const std::string&) const override { return false; }
    /// [main] Reads "ni8": one page per inner array, its first eight maps.
    void readArray(const std::string& key, const msgpack::object& array) override;

    /// [main] Pages of eight slots built from a controller layout: slot k of
    /// page i holds the k-th parameter of layout page i (its host index,
    /// name, the section name on each section's first parameter with a
    /// record, autoname and vflag false); parameters without a record are
    /// "unset". IndexOutOfBoundsException when a page holds more than eight.
    /// Called by the NKS preset writer and the VST2 editor's NKS answer.
    static ControllerAssignmentChunk fillFromMapping(std::vector<AM_ControllerLayoutPage>::const_iterator first,
                                                     std::vector<AM_ControllerLayoutPage>::const_iterator last);

    std::vector<std::vector<ParameterAssignmetChunk>> pages;
};

/// The plug-in identification, "VST.magic".
class PluginInfoChunk : public MsgPackChunk
{
public:
    /// [main] No identification yet.
    PluginInfoChunk() : MsgPackChunk(PluginInfoChunkProperty::vstMagic) {}

    /// [main] Writes the values as one map, without validation.
    std::size_t write(NKS_Packer& packer) override;
    /// [main] Whether "VST.magic" is set; never throws.
    bool validateState() override { return hasValue(&PluginInfoChunkProperty::vstMagic); }
    bool acceptsNestedMap(const std::string&) const override { return false; }
    void readArray(const std::string&, const msgpack::object&) override {}
};
