#pragma once
// Base of every value that can write itself to, and read itself back from, a binary archive.

class IArchive;

class IPersistent {
public:
    virtual ~IPersistent() = default;

    // Writes the object when the archive is storing, reads it when loading; true on success.
    // Values without persistent state keep this default.
    virtual bool serialize(IArchive& archive)
    {
        (void)archive;
        return true;
    }
};
