/*
 * Stores and loads binary values through one memory block, and writes or checks a class header of
 * name length, name and version in it. Raw transfers pass a mode check and then go to m_file,
 * which keeps the position and the bounds. The header operations combine those transfers with the
 * typed operators, so the numbers in a header follow the archive's byte order. An archive is open
 * from construction on, so open succeeds only after close. When writing or reading a header fails
 * on a transfer or on the name, the whole block is traced.
 */
#include "core/MemArchive.h"

#include <algorithm>
#include <cstring>

#include "core/Trace.h"

CMemArchive::CMemArchive(void* buffer, uint32_t size, int32_t mode)
    : CMemArchive(buffer, size, mode, false)
{
}

CMemArchive::CMemArchive(void* buffer, uint32_t size, int32_t mode, bool networkOrder)
    : IArchive(mode != 0 ? MODE_STORING : MODE_LOADING)
{
    setExt(this);
    setBlock(&m_file, networkOrder);
    // Without a buffer the block stays empty: storing grows an owned one on the first write, and
    // loading has nothing to read.
    if (buffer && size > 0)
        m_file.wrap(buffer, size);
}

CMemArchive::~CMemArchive()
{
    close();
}

int32_t CMemArchive::write(const void* source, uint32_t elementSize, uint32_t count)
{
    if (getMode() != MODE_STORING)
        return AR_WRONG_MODE;
    // The block moves all bytes or none and answers count or 0, so a mismatch means that nothing
    // was written. A count of 0 succeeds.
    return m_file.write(source, elementSize, count) == count ? AR_OK : AR_SHORT;
}

int32_t CMemArchive::read(void* destination, uint32_t elementSize, uint32_t count)
{
    if (getMode() != MODE_LOADING)
        return AR_WRONG_MODE;
    return m_file.read(destination, elementSize, count) == count ? AR_OK : AR_SHORT;
}

bool CMemArchive::isReady()
{
    return true;
}

void CMemArchive::close()
{
    // Frees the block only when it is owned; a wrapped buffer stays with the caller.
    m_file.release();
    m_bOpen = false;
    m_bAttached = false;
}

bool CMemArchive::rewind()
{
    return m_file.seek(0);
}

int32_t CMemArchive::writeClassAndVersion(const char* className, uint32_t version)
{
    if (!className)
        className = "";
    // The NUL is counted and stored: "Amp" gives length 4, then 4 name bytes and the version, 12
    // bytes in all.
    const auto nameLength = static_cast<uint32_t>(std::strlen(className) + 1);
    int32_t result = *this << nameLength;
    if (result != AR_OK) {
        traceFailure("\nCMemArchive::writeClassAndVersion()[wr_len]", nameLength, false);
        return result;
    }
    result = write(className, 1, nameLength);
    if (result != AR_OK) {
        traceFailure("\nCMemArchive::writeClassAndVersion()[wr_name]", nameLength, false);
        return result;
    }
    result = *this << version;
    if (result != AR_OK)
        traceFailure("\nCMemArchive::writeClassAndVersion()[wr_version]", nameLength, false);
    return result;
}

int32_t CMemArchive::readClassAndVersion(const char* className, uint32_t& version)
{
    uint32_t nameLength = 0;
    int32_t result = *this >> nameLength;
    if (result != AR_OK) {
        traceFailure("\nCMemArchive::readClassAndVersion()[r_len]", nameLength, false);
        return result;
    }
    // Must precede the read, because the stored length decides how many bytes land in name. A
    // length of 256 still passes, and its added NUL goes to name[256], the spare last element.
    if (nameLength > CLASS_NAME_AREA) {
        traceFailure("\nCMemArchive::readClassAndVersion()[r_name]", nameLength, false);
        return AR_SHORT;
    }
    char name[CLASS_NAME_AREA + 1];
    result = read(name, 1, nameLength);
    if (result != AR_OK) {
        traceFailure("\nCMemArchive::readClassAndVersion()[r_name]", nameLength, false);
        return result;
    }
    name[nameLength] = '\0';
    // Only the exact name with its NUL matches: not a prefix, not an empty or longer one.
    const char* expected = className ? className : "";
    const size_t expectedLength = std::strlen(expected) + 1;
    // The lengths are compared first, so memcmp stays within both texts. A stored length of 0
    // differs from every name, as expectedLength is at least 1.
    if (nameLength != expectedLength || std::memcmp(name, expected, nameLength) != 0) {
        trace("\nCMemArhive::readClassAndVersion(): Const name: ");
        for (size_t i = 0; i < std::min<size_t>(11, expectedLength); ++i)
            trace("%02X", static_cast<unsigned char>(expected[i]));
        trace(" Read name: ");
        for (uint32_t i = 0; i < std::min<uint32_t>(11, nameLength); ++i)
            trace("%02X", static_cast<unsigned char>(name[i]));
        trace("(%s, %s) ", expected, name);
        traceFailure("\nCMemArchive::readClassAndVersion()[ch_name]", nameLength, true);
        return AR_NAME_DIFFERS;
    }
    uint32_t storedVersion = 0;
    result = *this >> storedVersion;
    if (result != AR_OK) {
        traceFailure("\nCMemArchive::readClassAndVersion()[r_ver]", nameLength, false);
        return result;
    }
    if (storedVersion == version)
        return AR_OK;
    // The expected version goes in and the stored one comes out. The position is already past the
    // header, so a caller can go on to read the data by the stored version.
    version = storedVersion;
    return AR_VERSION_DIFFERS;
}

const char* CMemArchive::peekClassName()
{
    const uint32_t position = m_file.getPosition();
    uint32_t nameLength = 0;
    if ((*this >> nameLength) != AR_OK)
        return nullptr;
    const char* result = nullptr;
    if (nameLength > 0 && nameLength < PEEK_NAME_AREA && read(m_peekName, 1, nameLength) == AR_OK) {
        m_peekName[nameLength] = '\0';
        result = m_peekName;
    }
    // Undoes the reads above, whether or not the name was accepted. The length was read from
    // position, which is therefore below the size, so seek accepts it.
    m_file.seek(position);
    return result;
}

bool CMemArchive::isFileBacked()
{
    return false;
}

bool CMemArchive::isNetworkOrder()
{
    return isBlockBigEndian();
}

uint64_t CMemArchive::getRemaining()
{
    return m_file.getRemaining();
}

bool CMemArchive::open(int32_t mode, void* buffer, uint32_t size)
{
    if (m_bOpen || (mode != MODE_LOADING && mode != MODE_STORING))
        return false;
    setMode(mode);
    rewind();
    m_bOpen = true;
    // Storing ignores buffer and grows an owned block, starting from the empty one that close
    // left.
    if (mode == MODE_LOADING && buffer && size > 0)
        m_bAttached = m_file.wrap(buffer, size);
    return true;
}

uint32_t CMemArchive::getPosition()
{
    return m_file.getPosition();
}

void CMemArchive::traceFailure(const char* where, uint32_t nameLength, bool marker)
{
    trace("%s: Filesize= %d, Filepos= %d, uNameLen= %d   ", where, static_cast<int>(m_file.getSize()),
          static_cast<int>(m_file.getPosition()), static_cast<int>(nameLength));
    trace("\nData: ");
    // The dump goes out in pieces that fit one trace line.
    static constexpr char hex[] = "0123456789ABCDEF";
    char piece[2048];
    size_t used = 0;
    const uint8_t* data = m_file.getData();
    for (uint32_t i = 0; i < m_file.getSize(); ++i) {
        // One round adds at most 7 characters, 5 for the marker and 2 for the byte. Flushing from
        // 2040 on keeps used at 2046 or less, which leaves room for the NUL.
        if (used + 8 >= sizeof piece) {
            piece[used] = '\0';
            trace("%s", piece);
            used = 0;
        }
        if (marker && i == m_file.getPosition()) {
            std::memcpy(piece + used, "<--- ", 5);
            used += 5;
        }
        piece[used++] = hex[data[i] >> 4];
        piece[used++] = hex[data[i] & 0x0F];
    }
    piece[used] = '\0';
    if (used > 0)
        trace("%s", piece);
}
