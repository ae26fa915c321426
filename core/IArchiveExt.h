#pragma once
// The second interface of a memory archive: the class header that value types (strings,
// vectors, message payload objects) write in front of their data, and the block's lifecycle.
//
// Class header, each 32-bit field through the archive's typed operators (so in the archive's
// own byte order): name length n counting the NUL, the n name bytes, the version.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include <cstdint>

class IArchiveExt {
public:
    virtual ~IArchiveExt() = default;

    virtual bool isReady() = 0;
    // Releases the memory block; the archive may then be opened again.
    virtual void close() = 0;
    // Back to position 0; false when the block holds no data.
    virtual bool rewind() = 0;
    // 0, or the code of the write that failed.
    virtual int32_t writeClassAndVersion(const char* className, uint32_t version) = 0;
    // 0 when the stored header names exactly className with this version; 3 for another name,
    // 4 for another version (the stored version is then written to version), 1 for a stored
    // name longer than 256 bytes, or the code of the read that failed.
    virtual int32_t readClassAndVersion(const char* className, uint32_t& version) = 0;
    // The class name of the header at the current position, which stays where it was; null
    // when the header cannot be read, its length is 0 or 260 and more. The text belongs to the
    // archive and is valid until its next peek.
    virtual const char* peekClassName() = 0;
    // Whether the archive writes to a file, and whether its typed values are in network byte
    // order; both false for the memory archive.
    virtual bool isFileBacked() = 0;
    virtual bool isNetworkOrder() = 0;
    // Bytes between the position and the end of the data. Loaders check a stored length or
    // count against it before they allocate anything for it.
    virtual uint64_t getRemaining() = 0;
};
