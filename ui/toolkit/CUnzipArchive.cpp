/*
 * Reads zip members through one minizip handle, which stands either on a file or on a MemorySource
 * that serves the caller's bytes through callbacks. An open call must succeed before readFile,
 * which locates the member, checks its stated size, unpacks it into a local buffer and hands that
 * over once every check has passed. Failures go through fail, which keeps the reason for
 * lastError.
 */
#include "ui/toolkit/CUnzipArchive.h"

#include <algorithm>
#include <cstring>

#include <unzip.h>

namespace ui {

// minizip's file functions over a block of memory: an archive read without a file.
struct CUnzipArchive::MemorySource {
    // A view only; the bytes stay the caller's.
    std::span<const uint8_t> bytes;
    uint64_t position = 0;

    // The opaque pointer is the MemorySource itself and doubles as the stream, so opening
    // allocates nothing and closeStream has nothing to release.
    static voidpf open(voidpf opaque, const void*, int) { return opaque; }
    static uLong read(voidpf, voidpf stream, void* buffer, uLong size)
    {
        auto* self = static_cast<MemorySource*>(stream);
        // Capping the position at the size keeps the subtraction from wrapping: a position at or
        // past the end leaves 0 bytes to read.
        const uint64_t left = self->bytes.size() - std::min<uint64_t>(self->position, self->bytes.size());
        const uLong count = static_cast<uLong>(std::min<uint64_t>(size, left));
        if (count > 0)
            std::memcpy(buffer, self->bytes.data() + self->position, count);
        self->position += count;
        return count;
    }
    static uLong write(voidpf, voidpf, const void*, uLong) { return 0; }
    static ZPOS64_T tell(voidpf, voidpf stream) { return static_cast<MemorySource*>(stream)->position; }
    static long seek(voidpf, voidpf stream, ZPOS64_T offset, int origin)
    {
        auto* self = static_cast<MemorySource*>(stream);
        uint64_t base = 0;
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = self->position; break;
        case ZLIB_FILEFUNC_SEEK_END: base = self->bytes.size(); break;
        default: return -1;
        }
        // Testing offset alone first keeps the sum from wrapping around. With 100 bytes and the
        // position at 60, an offset of 40 reaches the end and is accepted, while 50 is refused.
        // From the end, only offset 0 passes.
        if (offset > self->bytes.size() || base + offset > self->bytes.size())
            return -1;
        self->position = base + offset;
        return 0;
    }
    static int closeStream(voidpf, voidpf) { return 0; }
    static int error(voidpf, voidpf) { return 0; }
};

CUnzipArchive::CUnzipArchive() = default;

CUnzipArchive::~CUnzipArchive() { close(); }

bool CUnzipArchive::open(const std::filesystem::path& path)
{
    close();
    m_handle = unzOpen64(path.c_str());
    if (!m_handle)
        return fail("cannot open the archive " + path.string() + " (missing or not a zip archive)");
    return true;
}

bool CUnzipArchive::openMemory(std::span<const uint8_t> bytes)
{
    close();
    m_memory = std::make_unique<MemorySource>();
    m_memory->bytes = bytes;
    zlib_filefunc64_def functions{};
    functions.zopen64_file = &MemorySource::open;
    functions.zread_file = &MemorySource::read;
    functions.zwrite_file = &MemorySource::write;
    functions.ztell64_file = &MemorySource::tell;
    functions.zseek64_file = &MemorySource::seek;
    functions.zclose_file = &MemorySource::closeStream;
    functions.zerror_file = &MemorySource::error;
    // The callbacks receive this pointer for as long as the handle is open, so the source lives on
    // the heap in m_memory and not on the stack.
    functions.opaque = m_memory.get();
    m_handle = unzOpen2_64("", &functions);
    if (!m_handle) {
        m_memory.reset();
        return fail("the bytes are not a zip archive");
    }
    return true;
}

void CUnzipArchive::close()
{
    // The handle goes first, because unzClose still calls back into the source that m_memory owns.
    if (m_handle)
        unzClose(m_handle);
    m_handle = nullptr;
    m_memory.reset();
}

bool CUnzipArchive::isOpen() const { return m_handle != nullptr; }

// Returns false in every case, so a caller can record the reason and leave in one statement. A
// later success does not erase the reason.
bool CUnzipArchive::fail(std::string reason)
{
    m_lastError = std::move(reason);
    return false;
}

bool CUnzipArchive::readFile(CFileObject& file, std::string_view member, bool caseSensitive)
{
    // Emptied before any check, so a failed read never leaves an earlier member's bytes in the
    // object.
    file.data.clear();
    if (!m_handle)
        return fail("no archive is open");
    const std::string name(member);
    // c_str() would end at an embedded null, and "a", null, "b" would then find the member "a".
    if (name.empty() || name.find('\0') != std::string::npos)
        return fail("invalid member name");
    // minizip takes 1 for case-sensitive and 2 for case-insensitive; 0 would mean the platform's
    // default.
    if (unzLocateFile(m_handle, name.c_str(), caseSensitive ? 1 : 2) != UNZ_OK)
        return fail("no member " + name);
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(m_handle, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return fail("the entry of member " + name + " is damaged");
    if (info.uncompressed_size > kMaxMemberSize)
        return fail("member " + name + " holds " + std::to_string(info.uncompressed_size) +
                    " bytes, more than the bound of " + std::to_string(kMaxMemberSize));
    if (unzOpenCurrentFile(m_handle) != UNZ_OK)
        return fail("cannot open member " + name);
    std::vector<uint8_t> data(static_cast<std::size_t>(info.uncompressed_size));
    std::size_t got = 0;
    int read = 0;
    // One call may deliver fewer bytes than asked for, so reading goes on until the buffer is
    // full, the data ends (0) or an error comes back (negative). An empty member skips the loop
    // and passes with read still 0.
    while (got < data.size() &&
           (read = unzReadCurrentFile(m_handle, data.data() + got, static_cast<unsigned>(data.size() - got))) > 0)
        got += static_cast<std::size_t>(read);
    // Closed before the results are judged, so the entry does not stay open on failure. minizip
    // reports a checksum mismatch here, once all the data has been read.
    const int closed = unzCloseCurrentFile(m_handle);
    if (read < 0 || got != data.size())
        return fail("member " + name + " is truncated or damaged (" + std::to_string(got) + " of " +
                    std::to_string(data.size()) + " bytes read)");
    if (closed == UNZ_CRCERROR)
        return fail("member " + name + " fails its checksum");
    if (closed != UNZ_OK)
        return fail("member " + name + " cannot be closed");
    file.data = std::move(data);
    return true;
}

} // namespace ui
