#pragma once
// What the object framework base needs of components that come later: the
// audio manager as owner of a host's objects, the inter-component message
// object's text accessors, and the names and sizes of the two hosts.

#include <cstdint>

struct PluginIdentity;

/// The owner of an instance's objects (the audio manager): hands out the
/// plug-in's identity record, which it keeps for its lifetime.
class AM_AudioManOwner
{
public:
    virtual ~AM_AudioManOwner() = default;
    /// The instance's identity record. [any]
    virtual const PluginIdentity* getProductInfo() const = 0;
};

/// The inter-component message object as a sender of text commands
/// (message 8): the command and the argument of the current message.
class AM_InterComTextSource
{
public:
    virtual ~AM_InterComTextSource() = default;
    /// The command text of the message being delivered. [main]
    virtual const char* getCurrentMessage() const = 0;
    /// Its argument text. [main]
    virtual const char* getCurrentArgument() const = 0;
};

/// The editor's control registrar makes its own host of this size and name.
inline constexpr std::int32_t kRegistrarHostCapacity = 256;
inline constexpr char kRegistrarHostName[] = "ObjectHost";
/// The audio manager renames its host so after registering itself.
inline constexpr char kAudioHostName[] = "AudioHost";
