/*
 * Checks the in-memory archive: typed values, class headers, peeking at a class name, reopening
 * and the trace of failed header transfers. Storing tests compare the written bytes with
 * hand-built ones, and loading tests feed such bytes to a Loader and look at the result code, the
 * values and the position. A class header holds a length that counts the NUL, the name and a
 * version. The mode is chosen when the archive is opened, and transfers in the other direction are
 * refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/Trace.h"
#include "tests/core/support/ArchiveBytes.h"

using namespace archivetest;

namespace {

TEST(MemArchive, DirectionIsFixedByTheMode)
{
    uint8_t byte = 0;
    Loader loading(Bytes{1, 2});
    EXPECT_EQ(loading->write(&byte, 1, 1), IArchive::AR_WRONG_MODE);
    EXPECT_EQ(loading.archive() << uint32_t(1), IArchive::AR_WRONG_MODE);
    EXPECT_TRUE(loading->isLoading());

    CMemArchive storing(nullptr, 0, 7); // any mode other than 0 stores
    EXPECT_TRUE(storing.isStoring());
    EXPECT_EQ(storing.read(&byte, 1, 1), IArchive::AR_WRONG_MODE);
    EXPECT_EQ(storing >> byte, IArchive::AR_WRONG_MODE);
    EXPECT_EQ(storing << uint32_t(1), IArchive::AR_OK); // the owned block grows
    EXPECT_EQ(storing.getPosition(), 4u);
}

// Every typed value is its width in little-endian order.
TEST(MemArchive, TypedValuesAreLittleEndian)
{
    // Values carry no type tag, so the reader must use the same types in the same order. The
    // twelve values take 43 bytes: 1 + 2 + 2 + 4 * 5 + 8 + 8 + 1 + 1.
    const Bytes bytes = stored([](CMemArchive& ar) {
        ar << true;
        ar << int16_t(-2);
        ar << uint16_t(0x1234);
        ar << int32_t(-1);
        ar << uint32_t(0x12345678);
        ar << char32_t(0x41);
        ar << wchar_t(0x42);
        ar << float(1.0f);
        ar << int64_t(0x0102030405060708);
        ar << double(2.0);
        ar << 'c';
        ar << static_cast<unsigned char>(0xFE);
    });
    EXPECT_EQ(bytes, cat({/*bool*/ {1},
                          /*int16 -2*/ {0xFE, 0xFF},
                          /*uint16*/ {0x34, 0x12},
                          /*int32 -1*/ {0xFF, 0xFF, 0xFF, 0xFF},
                          /*uint32*/ {0x78, 0x56, 0x34, 0x12},
                          /*char32_t*/ u32(0x41),
                          /*wchar_t*/ u32(0x42),
                          /*float 1.0*/ {0x00, 0x00, 0x80, 0x3F},
                          /*int64*/ {8, 7, 6, 5, 4, 3, 2, 1},
                          /*double 2.0*/ {0, 0, 0, 0, 0, 0, 0, 0x40},
                          /*char*/ {'c'},
                          /*unsigned char*/ {0xFE}}));

    Loader loader(bytes);
    CMemArchive& ar = loader.archive();
    bool b = false;
    int16_t i16 = 0;
    uint16_t u16 = 0;
    int32_t i32 = 0;
    uint32_t u32v = 0;
    char32_t c32 = 0;
    wchar_t wc = 0;
    float f = 0;
    int64_t i64 = 0;
    double d = 0;
    char c = 0;
    unsigned char uc = 0;
    // A braced list is evaluated from left to right, which keeps the reads in the order of the
    // writes; as function arguments they could run in another order.
    for (int32_t result : {ar >> b, ar >> i16, ar >> u16, ar >> i32, ar >> u32v, ar >> c32, ar >> wc, ar >> f,
                           ar >> i64, ar >> d, ar >> c, ar >> uc})
        EXPECT_EQ(result, IArchive::AR_OK);
    EXPECT_TRUE(b);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i32, -1);
    EXPECT_EQ(u32v, 0x12345678u);
    EXPECT_EQ(c32, U'A');
    EXPECT_EQ(wc, L'B');
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(i64, 0x0102030405060708);
    EXPECT_EQ(d, 2.0);
    EXPECT_EQ(c, 'c');
    EXPECT_EQ(uc, 0xFE);
    EXPECT_EQ(ar >> uc, IArchive::AR_SHORT); // at the end
}

TEST(MemArchive, AShortReadTransfersNothing)
{
    Loader loader(Bytes{1, 2, 3});
    // The pattern would show a partial transfer: three of the four bytes are there, and none may
    // reach the value.
    uint32_t value = 0xAAAAAAAA;
    EXPECT_EQ(loader.archive() >> value, IArchive::AR_SHORT);
    EXPECT_EQ(value, 0xAAAAAAAAu);
    EXPECT_EQ(loader->getPosition(), 0u);
    bool flag = false;
    Loader two(Bytes{0x02});
    EXPECT_EQ(two.archive() >> flag, IArchive::AR_OK);
    EXPECT_TRUE(flag); // any non-zero byte
}

TEST(MemArchive, ClassHeaderBytes)
{
    // The stored length counts the NUL: ten letters plus one give 11, or 0x0B.
    const Bytes bytes = stored([](CMemArchive& ar) { EXPECT_EQ(ar.writeClassAndVersion("CSTLString", 1), 0); });
    EXPECT_EQ(bytes, (Bytes{/*name length*/ 0x0B, 0, 0, 0,
                            /*name*/ 'C', 'S', 'T', 'L', 'S', 't', 'r', 'i', 'n', 'g', 0,
                            /*version*/ 0x01, 0, 0, 0}));

    // No room: the failing write's code.
    uint8_t room[6];
    // The length takes four of the six bytes, which leaves two for an 11-byte name.
    CMemArchive full(room, sizeof room, IArchive::MODE_STORING);
    EXPECT_EQ(full.writeClassAndVersion("CSTLString", 1), IArchive::AR_SHORT);
}

// Only the exact stored name with its NUL passes; a name too long for the 256-byte area is
// refused before it is read.
TEST(MemArchive, ReadClassAndVersionChecksTheStoredHeader)
{
    struct Case {
        const char* what;
        Bytes bytes;
        // The codes seen here are 0 for a match, 1 for data that cannot be read or a length that
        // is refused, 3 for another name and 4 for another version.
        int32_t expected;
        // The version argument goes in as the one wanted and comes back as the stored one: with 1
        // asked and 2 stored, the call returns 4 and leaves 2.
        uint32_t versionAfter;
    } cases[] = {
        {"exact", header("CSTLString", 1), 0, 1},
        {"other version", header("CSTLString", 2), 4, 2},
        {"other name", header("CSTLVector", 1), 3, 1},
        {"empty name", cat({/*length*/ u32(0), /*version*/ u32(1)}), 3, 1},
        {"prefix with its NUL", header("CSTL", 1), 3, 1},
        {"prefix without NUL", cat({u32(4), text("CSTL", false), u32(1)}), 3, 1},
        {"name without its NUL", cat({u32(10), text("CSTLString", false), u32(1)}), 3, 1},
        {"longer name", header("CSTLStringX", 1), 3, 1},
        {"name bytes after the NUL", cat({u32(12), text("CSTLString"), {'X'}, u32(1)}), 3, 1},
        {"257-byte name", cat({u32(257), Bytes(257, 'A'), u32(1)}), 1, 1},
        {"length 0xFFFFFFFF", cat({u32(0xFFFFFFFF), u32(1)}), 1, 1},
        {"name past the data", cat({u32(11), text("CSTLStr", false)}), 1, 1},
        {"length cut short", Bytes{11, 0}, 1, 1},
        {"version missing", cat({u32(11), text("CSTLString")}), 1, 1},
    };
    for (const Case& c : cases) {
        Loader loader(c.bytes);
        uint32_t version = 1;
        // Comparing just the stored number of bytes would accept "CSTL" without its NUL, since
        // those four bytes match the start of the wanted name; the length has to match too.
        EXPECT_EQ(loader->readClassAndVersion("CSTLString", version), c.expected) << c.what;
        EXPECT_EQ(version, c.versionAfter) << c.what;
    }
}

TEST(MemArchive, PeekClassNameLeavesThePosition)
{
    Loader loader(cat({header("CSTLVector", 1), u32(0)}));
    const char* name = loader->peekClassName();
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "CSTLVector");
    EXPECT_EQ(loader->getPosition(), 0u);
    uint32_t version = 1;
    EXPECT_EQ(loader->readClassAndVersion("CSTLVector", version), 0);

    // The 260 bytes of the second row are present, so it is the limit that refuses them and not a
    // lack of data.
    struct Case {
        const char* what;
        Bytes bytes;
    } refused[] = {
        {"length 0", cat({u32(0), u32(1)})},
        {"length 260", cat({u32(260), Bytes(260, 'A'), u32(1)})},
        {"length 0xFFFFFFFF", cat({u32(0xFFFFFFFF), u32(1)})},
        {"name past the data", cat({u32(20), text("short")})},
        {"length cut short", Bytes{3}},
    };
    for (const Case& c : refused) {
        Loader bad(c.bytes);
        EXPECT_EQ(bad->peekClassName(), nullptr) << c.what;
        EXPECT_EQ(bad->getPosition(), 0u) << c.what;
    }
    // 259 bytes is the longest that fits the area (the text is terminated whatever was stored).
    Loader longest(cat({u32(259), Bytes(259, 'B'), u32(1)}));
    // This limit is wider than that of readClassAndVersion, which refuses 257 bytes, so a name
    // that can be peeked may still fail to load.
    const char* peeked = longest->peekClassName();
    ASSERT_NE(peeked, nullptr);
    EXPECT_EQ(std::string(peeked), std::string(259, 'B'));
}

// Each archive peeks into its own area: two threads peeking at once stay apart.
TEST(MemArchive, PeeksOnSeparateArchivesDoNotShareTheResult)
{
    // Each thread gets its own archive and its own flag, and the flags are read after both joins,
    // so the test itself needs no lock.
    auto peekMany = [](const char* name, bool* ok) {
        Loader loader(header(name, 1));
        for (int i = 0; i < 2000; ++i) {
            const char* peeked = loader->peekClassName();
            if (!peeked || std::string(peeked) != name)
                *ok = false;
        }
    };
    bool firstOk = true;
    bool secondOk = true;
    std::thread first(peekMany, "CFirstClass", &firstOk);
    std::thread second(peekMany, "COtherClassName", &secondOk);
    first.join();
    second.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

TEST(MemArchive, OpenCloseAndRewind)
{
    Bytes data = cat({u32(5), u32(6)});
    CMemArchive ar(data.data(), uint32_t(data.size()), IArchive::MODE_LOADING);
    EXPECT_FALSE(ar.open(IArchive::MODE_LOADING, data.data(), 8)); // already open
    uint32_t value = 0;
    ar >> value;
    EXPECT_TRUE(ar.rewind());
    EXPECT_EQ(ar.getPosition(), 0u);
    EXPECT_EQ(ar.getRemaining(), 8u);

    ar.close();
    EXPECT_EQ(data[0], 5); // a wrapped buffer is not the archive's to free
    EXPECT_FALSE(ar.rewind()); // the block holds no data
    // With the same arguments open succeeds below for MODE_STORING, so it is the mode 2 that is
    // refused; the constructor is laxer and took 7 as storing.
    EXPECT_FALSE(ar.open(2, nullptr, 0));
    ASSERT_TRUE(ar.open(IArchive::MODE_LOADING, data.data() + 4, 4));
    EXPECT_EQ(ar >> value, IArchive::AR_OK);
    EXPECT_EQ(value, 6u);

    ar.close();
    ASSERT_TRUE(ar.open(IArchive::MODE_STORING, nullptr, 0));
    EXPECT_EQ(ar << uint32_t(9), IArchive::AR_OK);
    EXPECT_EQ(ar.getPosition(), 4u);
    EXPECT_TRUE(ar.isReady());
    EXPECT_FALSE(ar.isFileBacked());
    EXPECT_FALSE(ar.isNetworkOrder());
}

// Collects trace output for the lifetime of the object. The sink holds a pointer to this object,
// so the destructor has to remove it before m_text goes away. Two captures must not overlap,
// because the first one destroyed removes the sink for both.
class TraceCapture {
public:
    TraceCapture()
    {
        setTraceSink([this](const char* line) { m_text += line; });
    }
    ~TraceCapture() { setTraceSink({}); }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

TEST(MemArchive, FailedHeaderReadsAreTracedWithTheBlock)
{
    {
        TraceCapture capture;
        Loader loader(cat({u32(3), text("AB"), u32(1)}));
        uint32_t version = 1;
        EXPECT_EQ(loader->readClassAndVersion("XY", version), 3);
        // Names are traced as hex with their NUL: "XY" is 58 59 00. The size is 4 + 3 + 4 = 11,
        // and the arrow stands at position 7, behind the name just read.
        EXPECT_EQ(capture.text(),
                  "\nCMemArhive::readClassAndVersion(): Const name: 585900 Read name: 414200(XY, AB) "
                  "\nCMemArchive::readClassAndVersion()[ch_name]: Filesize= 11, Filepos= 7, uNameLen= 3   "
                  "\nData: 03000000414200<--- 01000000");
    }
    {
        TraceCapture capture;
        Loader loader(Bytes{1});
        uint32_t version = 1;
        EXPECT_EQ(loader->readClassAndVersion("XY", version), 1);
        // The length itself could not be read, so the position stays 0 and the name length is
        // reported as 0.
        EXPECT_EQ(capture.text(),
                  "\nCMemArchive::readClassAndVersion()[r_len]: Filesize= 1, Filepos= 0, uNameLen= 0   \nData: 01");
    }
    {
        TraceCapture capture;
        // Zeroed because the trace dumps the whole buffer: the length fills four bytes, the name
        // does not fit, and the fifth byte shows as 00.
        uint8_t room[5] = {};
        CMemArchive full(room, sizeof room, IArchive::MODE_STORING);
        EXPECT_EQ(full.writeClassAndVersion("XY", 1), 1);
        EXPECT_EQ(capture.text(),
                  "\nCMemArchive::writeClassAndVersion()[wr_name]: Filesize= 5, Filepos= 4, uNameLen= 3   "
                  "\nData: 0300000000");
    }
}

} // namespace
