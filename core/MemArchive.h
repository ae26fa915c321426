#pragma once
// The binary archive over a memory block: a caller's fixed buffer (a packet buffer serialised
// into or read out of in place) or an owned block that grows while storing.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "core/IArchive.h"
#include "core/IArchiveExt.h"
#include "core/MemFileEmulator.h"

class CMemArchive : public IArchive, public IArchiveExt {
public:
    // Longest class name a header may store (its NUL included) and the peek's name area.
    static constexpr uint32_t CLASS_NAME_AREA = 256;
    static constexpr uint32_t PEEK_NAME_AREA = 260;

    // Open at once: mode storing when mode is not 0, else loading; wraps buffer when one and a
    // size above 0 are given, else starts with an empty block. The typed values are
    // little-endian.
    CMemArchive(void* buffer, uint32_t size, int32_t mode);
    ~CMemArchive() override;

    int32_t write(const void* source, uint32_t elementSize, uint32_t count) override;
    int32_t read(void* destination, uint32_t elementSize, uint32_t count) override;

    bool isReady() override;
    void close() override;
    bool rewind() override;
    int32_t writeClassAndVersion(const char* className, uint32_t version) override;
    int32_t readClassAndVersion(const char* className, uint32_t& version) override;
    const char* peekClassName() override;
    bool isFileBacked() override;
    bool isNetworkOrder() override;
    uint64_t getRemaining() override;

    // Refused while open or for a mode other than 0 and 1. Loading with a buffer and a size
    // above 0 wraps that buffer.
    virtual bool open(int32_t mode, void* buffer, uint32_t size);
    // After storing from position 0, the number of bytes written.
    virtual uint32_t getPosition();

protected:
    // For a subclass whose typed 16- and 32-bit values are big-endian (network order): it
    // overrides the typed operators and declares the order here, so that isNetworkOrder and
    // the records composed in the block (IArchive::getBlock) follow its operators.
    CMemArchive(void* buffer, uint32_t size, int32_t mode, bool networkOrder);

private:
    // Trace line of a failed header operation, followed by the whole block; marker places
    // "<--- " before the byte at the position.
    void traceFailure(const char* where, uint32_t nameLength, bool marker);

    CMemFileEmulator m_file;
    bool m_bOpen = true;
    bool m_bAttached = true;
    char m_peekName[PEEK_NAME_AREA] = {};
};
