#pragma once
// PatchConverter: adapts the patch texts of another product to this instance.
// The audio manager keeps one converter per foreign product name
// (findPatchConverter); the patch reader drives it while it reads a text whose
// "#AM" line names that product.
//
// Call order during one read:
//   begin() -> accepts() (once, when the text's product is recognised)
//   -> setVersion(n) at its "#Vers" line
//   -> enterModule(name) at every "#cm" line; bit 0 of the answer makes the
//      reader pass the keys of the following parameter lines through
//      translateKey until the next "#cm"
//   -> finish() once after the text was read (the manager's loading byte set).
// Threads: the patch reader's thread [main]; a converter is used by one read
// at a time.

#include <cstdint>

class PatchConverter {
public:
    // Bits of enterModule's answer.
    static constexpr uint32_t kTranslateKeys = 0x1;

    virtual ~PatchConverter() = default;

    // [main] The text enters the section of module `name` (the "#cm" value).
    virtual uint32_t enterModule(const char* name) = 0;
    // [main] The key to use for a parameter line's key. The answer must stay
    // valid until the next call on this converter; null keeps the key.
    virtual const char* translateKey(const char* key) = 0;
    // [main] The whole text was read and applied.
    virtual void finish() = 0;
    // [main] True when parameters that the foreign text does not mention are
    // to be reset to their defaults.
    virtual bool accepts() = 0;
    // [main] A text of this converter's product was recognised.
    virtual void begin() = 0;
    // [main] The foreign text's "#Vers" value.
    virtual void setVersion(int32_t version) = 0;
};
