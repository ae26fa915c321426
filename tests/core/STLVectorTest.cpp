#include <gtest/gtest.h>

#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/core/support/ArchiveBytes.h"

using namespace archivetest;

namespace {

// A 4-byte plain record like the property address: raw block by declaration, compared by its
// bytes (it has no equality operator).
struct Addr4 {
    uint32_t value;
};

} // namespace

template <>
struct persistence::RawBlock<Addr4> : std::true_type {};

namespace {

CSTLVector<uint32_t> numbers(std::initializer_list<uint32_t> values)
{
    CSTLVector<uint32_t> v;
    for (uint32_t value : values)
        v.push_back(value);
    return v;
}

std::vector<uint32_t> contents(const CSTLVector<uint32_t>& v)
{
    return std::vector<uint32_t>(v.begin(), v.end());
}

// Index -1, size and size + 1 are refused by every checked operation, which then leaves the
// vector and the out value as they were.
TEST(STLVector, CheckedOperationsRefuseIndicesOutsideTheVector)
{
    for (int32_t index : {-1, 3, 4}) {
        CSTLVector<uint32_t> v = numbers({10, 20, 30});
        uint32_t out = 77;
        EXPECT_FALSE(v.getAt(index, out)) << index;
        EXPECT_EQ(out, 77u);
        EXPECT_FALSE(v.setAt(index, 5)) << index;
        EXPECT_FALSE(v.erase(index)) << index;
        EXPECT_EQ(contents(v), (std::vector<uint32_t>{10, 20, 30})) << index;
    }
    CSTLVector<uint32_t> v = numbers({10, 20, 30});
    uint32_t out = 0;
    EXPECT_TRUE(v.getAt(2, out));
    EXPECT_EQ(out, 30u);
    EXPECT_TRUE(v.setAt(0, 11));
    EXPECT_TRUE(v.erase(1));
    EXPECT_EQ(contents(v), (std::vector<uint32_t>{11, 30}));
}

TEST(STLVector, ResizeFillsNewElements)
{
    CSTLVector<uint32_t> v = numbers({1});
    v.resize(3);
    EXPECT_EQ(contents(v), (std::vector<uint32_t>{1, 0, 0}));
    v.resize(5, 9);
    EXPECT_EQ(contents(v), (std::vector<uint32_t>{1, 0, 0, 9, 9}));
    v.resize(2);
    EXPECT_EQ(contents(v), (std::vector<uint32_t>{1, 0}));
}

// A source that is not a CSTLVector: assignment must read it through its virtual get only.
class CCountingSource : public IVector<uint32_t> {
public:
    uint32_t* data() override { return nullptr; }
    int32_t size() const override { return 3; }
    void resize(int32_t) override {}
    void push_back(const uint32_t&) override {}
    bool erase(int32_t) override { return false; }
    uint32_t get(int32_t index) override { return 100 + uint32_t(index); }
    uint32_t& operator[](int32_t) override { return m_dummy; }
    uint32_t get(int32_t index) const override
    {
        ++m_reads;
        return 100 + uint32_t(index);
    }
    const uint32_t& operator[](int32_t) const override { return m_dummy; }
    bool getAt(int32_t, uint32_t&) const override { return false; }
    bool setAt(int32_t, const uint32_t&) override { return false; }
    mutable int m_reads = 0;

private:
    uint32_t m_dummy = 0;
};

TEST(STLVector, AssignmentTakesTheSourcesSizeAndReadsItThroughGet)
{
    CSTLVector<uint32_t> target = numbers({1, 2, 3, 4, 5});
    CCountingSource source;
    IVector<uint32_t>& asInterface = target;
    asInterface = source;
    EXPECT_EQ(contents(target), (std::vector<uint32_t>{100, 101, 102}));
    EXPECT_EQ(source.m_reads, 3);

    CSTLVector<uint32_t> other = numbers({7, 8, 9, 10, 11});
    other.assign(target);
    EXPECT_TRUE(other.isEqual(target));
    EXPECT_FALSE(other.isNotEqual(target));
}

TEST(STLVector, EqualityPerElementType)
{
    CSTLVector<float> a;
    CSTLVector<float> b;
    a.push_back(0.0f);
    b.push_back(-0.0f); // equal as numbers, different bytes
    EXPECT_TRUE(a.isEqual(b));
    a.push_back(1.5f);
    EXPECT_TRUE(a.isNotEqual(b));

    CSTLVector<CSTLString> s;
    CSTLVector<CSTLString> t;
    s.push_back("x");
    t.push_back("x");
    EXPECT_TRUE(s.isEqual(t));
    t[0].assign("y");
    EXPECT_FALSE(s.isEqual(t));

    CSTLVector<Addr4> p;
    CSTLVector<Addr4> q;
    p.push_back({0x04020001});
    q.push_back({0x04020001});
    EXPECT_TRUE(p.isEqual(q));
    q[0].value = 0x04020002;
    EXPECT_FALSE(p.isEqual(q));
}

TEST(STLVector, BoolVectorKeepsOneAddressableBytePerFlag)
{
    CSTLVector<bool> flags;
    flags.push_back(true);
    flags.push_back(false);
    flags.push_back(true);
    flags[1] = true;
    EXPECT_EQ(flags.data() + 1, &flags[1]);
    EXPECT_TRUE(flags.get(1));

    const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_TRUE(flags.serialize(ar)); });
    EXPECT_EQ(bytes, cat({header("CSTLVector", 1), /*count*/ u32(3), /*flags*/ {1, 1, 1}}));

    // A stored flag other than 0 reads as true.
    Loader loader(cat({header("CSTLVector", 1), /*count*/ u32(3), /*flags*/ {0, 2, 0xFF}}));
    CSTLVector<bool> back;
    ASSERT_TRUE(back.serialize(loader.archive()));
    EXPECT_FALSE(back.get(0));
    EXPECT_TRUE(back.get(1) == true && back.get(2) == true);
}

// Stored form: class header ("CSTLVector", 1), u32 count, then one raw little-endian block.
TEST(STLVector, StoredForms)
{
    CSTLVector<uint32_t> empty;
    EXPECT_EQ(stored([&](CMemArchive& ar) { EXPECT_TRUE(empty.serialize(ar)); }),
              cat({header("CSTLVector", 1), /*count*/ u32(0)}));

    CSTLVector<Addr4> addrs;
    addrs.push_back({0x04020400});
    addrs.push_back({0xFFFFFFFF});
    const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_TRUE(addrs.serialize(ar)); });
    EXPECT_EQ(bytes, cat({header("CSTLVector", 1), /*count*/ u32(2),
                          /*element 0*/ {0x00, 0x04, 0x02, 0x04}, /*element 1*/ {0xFF, 0xFF, 0xFF, 0xFF}}));

    Loader loader(bytes);
    CSTLVector<Addr4> back;
    back.push_back({1});
    back.push_back({2});
    back.push_back({3});
    EXPECT_TRUE(back.serialize(loader.archive()));
    EXPECT_TRUE(back.isEqual(addrs));
}

// Untrusted stored vectors: a count that the remaining data cannot hold fails before anything
// is allocated for it.
TEST(STLVector, LoadingRefusesCountsTheDataCannotHold)
{
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"count 2^30, a few bytes", cat({header("CSTLVector", 1), u32(1u << 30), u32(7)})},
        {"count 0xFFFFFFFF", cat({header("CSTLVector", 1), u32(0xFFFFFFFF), u32(7)})},
        {"one element short", cat({header("CSTLVector", 1), u32(2), u32(7), {1, 2, 3}})},
        {"count cut short", cat({header("CSTLVector", 1), {2, 0}})},
        {"other class", cat({header("CSTLString", 1), u32(1), u32(7)})},
        {"other version", cat({header("CSTLVector", 0), u32(1), u32(7)})},
    };
    for (const Case& c : cases) {
        Loader loader(c.bytes);
        CSTLVector<uint32_t> target = numbers({5});
        EXPECT_FALSE(target.serialize(loader.archive())) << c.what;
        EXPECT_EQ(contents(target), std::vector<uint32_t>{5}) << c.what;
    }
}

// Vectors of pointers or strings have no raw form: they write and read nothing and answer
// false, so no pointer ever comes out of an archive.
TEST(STLVector, VectorsWithoutARawFormRefuseToSerialize)
{
    int value = 0;
    CSTLVector<int*> pointers;
    pointers.push_back(&value);
    CSTLVector<CSTLString> strings;
    strings.push_back("a");

    Bytes room(64);
    CMemArchive storing(room.data(), uint32_t(room.size()), IArchive::MODE_STORING);
    EXPECT_FALSE(pointers.serialize(storing));
    EXPECT_FALSE(strings.serialize(storing));
    EXPECT_EQ(storing.getPosition(), 0u);

    Loader loader(cat({header("CSTLVector", 1), u32(1), u32(0x12345678), u32(0x12345678)}));
    EXPECT_FALSE(pointers.serialize(loader.archive()));
    EXPECT_FALSE(strings.serialize(loader.archive()));
    EXPECT_EQ(loader->getPosition(), 0u);
    EXPECT_EQ(pointers.get(0), &value);
}

} // namespace
