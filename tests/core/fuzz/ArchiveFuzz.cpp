// Arbitrary bytes through every reader of the memory archive: class headers, strings, vectors,
// object records (through a factory that creates strings, vectors and nested records),
// versioned records, peekClassName and typed values. Each reader runs alone over the whole
// input, then once more in a chain where each step's reader is picked by the next input byte.
// Strings are also read once in place and once field by field, in both byte orders, and must
// come out alike.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/MemArchive.h"
#include "core/MemFileEmulator.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/core/support/NestedRecord.h"
#include "tests/core/support/TestMemArchive.h"

namespace {

// Names beginning "CSTLString" or "CSTLVector" make strings or vectors of 32-bit values,
// "CFlags" vectors of bool, "CNothing" no object, names beginning with 'X' are refused, and any
// other name is a record whose data is another record.

using testsupport::CNestedRecord;

class CFuzzFactory : public persistence::IFactory {
public:
    IPersistent* create(const char* className) override
    {
        if (std::strncmp(className, "CSTLString", 10) == 0)
            return new CSTLString;
        if (std::strncmp(className, "CSTLVector", 10) == 0)
            return new CSTLVector<uint32_t>;
        if (std::strncmp(className, "CFlags", 6) == 0)
            return new CSTLVector<bool>;
        if (std::strncmp(className, "CNothing", 8) == 0)
            return nullptr;
        return new CNestedRecord<>;
    }
    // Names beginning with 'X' are refused, so the no-factory path is reachable too.
    bool accepts(const char* className) override { return className[0] != 'X'; }
};

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A string read in place and one read field by field from the same bytes, in either byte
// order: the same outcome, the same text and the same end.
void compareStringReads(const std::vector<uint8_t>& bytes, bool networkOrder)
{
    std::vector<uint8_t> copies[2] = {bytes, bytes};
    CSTLString texts[2] = {"kept", "kept"};
    bool loaded[2];
    uint32_t ends[2];
    for (int inPlace = 0; inPlace < 2; ++inPlace) {
        archivetest::CTestMemArchive archive(copies[inPlace].data(), static_cast<uint32_t>(bytes.size()),
                                             IArchive::MODE_LOADING, networkOrder, inPlace == 1);
        loaded[inPlace] = texts[inPlace].serialize(archive);
        ends[inPlace] = archive.getPosition();
    }
    check(loaded[0] == loaded[1] && texts[0].isEqual(texts[1]) && ends[0] == ends[1]);
}

void readOne(CMemArchive& archive, uint8_t which)
{
    const uint32_t before = archive.getPosition();
    const uint64_t remaining = archive.getRemaining();
    switch (which % 8) {
    case 0: {
        uint32_t version = 1;
        archive.readClassAndVersion("CSTLVector", version);
        break;
    }
    case 1: {
        // Exact-size copies of the rest, so that a read past it is caught by the sanitizer.
        const uint8_t* rest = archive.getBlock()->getCursor();
        const std::vector<uint8_t> restBytes(rest, rest + remaining);
        compareStringReads(restBytes, false);
        compareStringReads(restBytes, true);
        CSTLString text;
        if (text.serialize(archive))
            check(static_cast<uint64_t>(text.size()) < remaining);
        break;
    }
    case 2: {
        CSTLVector<uint32_t> numbers;
        if (numbers.serialize(archive))
            check(static_cast<uint64_t>(numbers.size()) * 4 <= remaining);
        break;
    }
    case 3: {
        CSTLVector<bool> flags;
        if (flags.serialize(archive))
            for (int32_t i = 0; i < flags.size(); ++i)
                check(reinterpret_cast<const unsigned char*>(flags.data())[i] <= 1);
        break;
    }
    case 4: {
        IPersistent* object = nullptr;
        char name[40];
        archive.readObject(name, sizeof name, object);
        delete object;
        break;
    }
    case 5: {
        IPersistent* object = nullptr;
        uint32_t version = 1;
        char name[24] = "CSTLString";
        uint32_t length = sizeof name;
        if (archive.readVersionedObject(&version, name, &length, object) == IArchive::AR_NAME_DIFFERS)
            check(object == nullptr && std::strlen(name) < sizeof name);
        delete object;
        break;
    }
    case 6: {
        const char* name = archive.peekClassName();
        check(archive.getPosition() == before);
        if (name)
            check(std::strlen(name) < CMemArchive::PEEK_NAME_AREA);
        break;
    }
    default: {
        uint16_t u16;
        double d;
        bool b;
        archive >> u16;
        archive >> d;
        archive >> b;
        break;
    }
    }
    check(archive.getPosition() <= before + remaining);
}

void readGuarded(CMemArchive& archive, uint8_t which)
{
    try {
        readOne(archive, which);
    } catch (const IArchive::CArchiveException&) {
        // Unplaceable records are refused by exception; the archive stays usable.
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    // An exact-size copy, so that any read past the data is caught by the sanitizer.
    std::vector<uint8_t> bytes(data, data + size);
    CFuzzFactory factory;
    persistence::CFactoryListElement element(&factory);

    for (uint8_t which = 0; which < 8; ++which) {
        CMemArchive archive(bytes.data(), static_cast<uint32_t>(bytes.size()), IArchive::MODE_LOADING);
        archive.registerFactory(element);
        readGuarded(archive, which);
    }

    CMemArchive chain(bytes.data(), static_cast<uint32_t>(bytes.size()), IArchive::MODE_LOADING);
    chain.registerFactory(element);
    unsigned char which = 0;
    while ((chain >> which) == IArchive::AR_OK)
        readGuarded(chain, which);
    return 0;
}
