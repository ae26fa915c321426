#pragma once
// Whole-file reading and writing for the files the program keeps (the configuration file):
// reading is bounded because the file is untrusted input, writing is atomic because a failed
// save must never destroy the previous file.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// The outcome of a file operation: ok, or a message naming the file and the reason.
struct FileResult {
    bool ok = false;
    std::string message;
    explicit operator bool() const { return ok; }
};

// Looks at each piece of a file as it is read, in order; false refuses the file there, so that a
// file whose content is unacceptable early on is not read on to its end.
using ReadPieceCheck = std::function<bool(std::string_view piece)>;

// Bytes of a file, followed by a NUL, in a buffer that is never filled before the bytes are read
// into it: a text of megabytes sized up front would be zero-filled first, a pass over memory that
// the read then writes again.
class FileBytes {
public:
    char* data() { return m_bytes.get(); }
    const char* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_size; }
    std::string_view view() const { return {m_bytes.get(), m_size}; }
    void assign(std::string_view bytes);
    void clear();

private:
    friend FileResult readWholeFile(const std::filesystem::path&, std::size_t, FileBytes&, const ReadPieceCheck&);
    // Room for `capacity` bytes and the NUL, keeping those held.
    void reserve(std::size_t capacity);

    std::unique_ptr<char[]> m_bytes;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
};

// Reads a regular file whole into bytes. Refuses anything that is not a regular file (a device
// or pipe could block or never end), files larger than maxBytes and files the check refuses.
FileResult readWholeFile(const std::filesystem::path& path, std::size_t maxBytes, FileBytes& bytes,
                         const ReadPieceCheck& check = {});
FileResult readWholeFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& bytes);

// Replaces the file at path by the bytes, all or nothing: the bytes go to a new temporary file in
// the same folder, which is flushed to disk and then renamed over the target. On any failure the
// temporary file is removed and the target is left as it was; the temporary files of earlier
// writes that were killed midway are removed first (see removeAbandonedTemporaries). The
// temporary file is locked from its creation until it has replaced the target, so that a
// clean-up elsewhere never takes it for abandoned.
// - An existing target that is not writable (no write permission for the user, or no write bit
//   at all, as a read-only file) is refused without writing: rename could replace it, but the
//   user marked it read-only.
// - The new file takes the permissions of the file it replaces; a new file the default ones.
// - A symbolic link is followed, so the link stays and the file it names is replaced.
FileResult writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);
// Runs when the temporary file is written, flushed and closed but still locked, just before it
// replaces the target: the moment a test holds a write at to see what runs beside it.
using BeforeReplace = std::function<void(const std::filesystem::path& temporary)>;

// The same for bytes given in pieces, written one after the other: a caller that puts a few
// bytes into a text of megabytes needs no copy of it.
FileResult writeFileAtomically(const std::filesystem::path& path, std::span<const std::string_view> pieces,
                               const BeforeReplace& beforeReplace = {});

// Removes what writes to the file at path left behind when they were killed midway (a killed
// process cannot remove its temporary file): the temporary files named as these writes name
// them, ".NAME.tmpPID-N" beside the file, whose process no longer runs and which no writer holds
// locked. A write that still goes on, in this process or another, keeps its file.
void removeAbandonedTemporaries(const std::filesystem::path& path);

}  // namespace platform
