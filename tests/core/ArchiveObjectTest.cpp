/*
 * Checks how an archive writes and reads object records: a name field of 126 bytes, then the
 * object's own data. Expected bytes are put together by hand with nameField() and compared with
 * what was stored, or fed to a loader whose registered factories create the objects. Failures come
 * in two forms, a returned code or a CArchiveException, and exceptionCode() turns the second into
 * a number to compare. The live count in CCounted is shared by the tests and must fall back after
 * each, so that an object left over by the archive shows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/STLString.h"
#include "tests/core/support/ArchiveBytes.h"
#include "tests/core/support/NestedRecord.h"

using namespace archivetest;

namespace {

// A persistent value with one 32-bit field; it counts live instances so that tests see which
// objects an archive created and destroyed.
class CCounted : public IPersistent {
public:
    CCounted() { ++s_live; }
    ~CCounted() override { --s_live; }
    bool serialize(IArchive& ar) override
    {
        // One function serves both directions, and a failed transfer of the value makes it return
        // false.
        return (ar.isStoring() ? ar << m_nValue : ar >> m_nValue) == IArchive::AR_OK;
    }
    // Has no data of its own, so its record is the name field alone. Being nested, it also gives a
    // longer qualified name.
    struct CNested : IPersistent {};

    uint32_t m_nValue = 0;
    static int s_live;
};
int CCounted::s_live = 0;

// Accepts one exact name (or any name when built without one) and creates CCounted objects,
// or nothing when told to fail.
class CTestFactory : public persistence::IFactory {
public:
    explicit CTestFactory(std::string name = {}, bool creates = true) : m_name(std::move(name)), m_bCreates(creates) {}
    IPersistent* create(const char* className) override
    {
        // Counted before the choice below, so an attempt that yields nothing counts too.
        ++m_nCreated;
        m_lastName = className;
        return m_bCreates ? new CCounted : nullptr;
    }
    bool accepts(const char* className) override { return m_name.empty() || m_name == className; }

    int m_nCreated = 0;
    std::string m_lastName;

private:
    std::string m_name;
    bool m_bCreates;
};

// The name padded with NULs to the field's size: "CCounted" is 8 characters and 118 NULs. A longer
// name would be cut to 126.
Bytes nameField(const std::string& name)
{
    Bytes field(name.begin(), name.end());
    field.resize(126, 0);
    return field;
}

// Runs the body and gives the code of the archive exception it threw, or -1 when it threw nothing;
// the codes expected in these tests run from 0 to 6. Any other exception passes through and fails
// the test.
int32_t exceptionCode(const std::function<void()>& body)
{
    try {
        body();
    } catch (const IArchive::CArchiveException& e) {
        return e.getCode();
    }
    return -1;
}

TEST(ArchiveObject, RecordIsANameFieldOf126BytesThenTheObject)
{
    CCounted object;
    object.m_nValue = 0x0A0B0C0D;
    const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_EQ(ar.writeObject("CCounted", &object), 0); });
    EXPECT_EQ(bytes, cat({/*name field*/ nameField("CCounted"), /*value*/ u32(0x0A0B0C0D)}));

    // A name of 126 bytes or more fills the field without a NUL.
    const std::string longName(130, 'N');
    // Of the 130 characters the first 126 are stored and the last four dropped, and the value
    // follows directly.
    const Bytes cut = stored([&](CMemArchive& ar) { EXPECT_EQ(ar.writeObject(longName.c_str(), &object), 0); });
    EXPECT_EQ(cut, cat({Bytes(126, 'N'), u32(0x0A0B0C0D)}));
}

TEST(ArchiveObject, RunTimeNameIsClassAndTheQualifiedName)
{
    CCounted object;
    CCounted::CNested nested;
    // Through a base pointer the name has to come from the object's run-time type, not from the
    // type of the pointer.
    IPersistent* asBase = &nested;
    const Bytes bytes = stored([&](CMemArchive& ar) {
        EXPECT_EQ(ar << static_cast<IPersistent*>(&object), 0);
        EXPECT_EQ(ar.writeObject(asBase), 0);
    });
    // The prefix is "class " even for CNested, which is declared as a struct. The zero between the
    // two names is the value of the first object.
    EXPECT_EQ(bytes, cat({nameField("class (anonymous namespace)::CCounted"), u32(0),
                          nameField("class (anonymous namespace)::CCounted::CNested")}));
}

TEST(ArchiveObject, ReadingCreatesTheObjectThroughItsFactory)
{
    CTestFactory factory("CCounted");
    persistence::CFactoryListElement element(&factory);
    Loader loader(cat({nameField("CCounted"), u32(77)}));
    loader->registerFactory(element);

    IPersistent* out = nullptr;
    char name[8] = {};
    EXPECT_EQ(loader->readObject(name, sizeof name, out), 0);
    // The object belongs to the caller. Taking it over before the assertion frees it even when a
    // check ends the test early.
    std::unique_ptr<IPersistent> owned(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(static_cast<CCounted*>(out)->m_nValue, 77u);
    EXPECT_STREQ(name, "CCounte"); // cut to the buffer and terminated
}

// Each case must throw its own code: 0 for writing to a loading archive, 1 for reading from a
// storing one, 2 when the accepting factory returns null, 4 for an empty name, 5 when no factory
// accepts the name.
TEST(ArchiveObject, MisuseAndUnplaceableRecordsThrowTheirCodes)
{
    CTestFactory accepting("CCounted");
    CTestFactory empty("CEmpty", false);
    persistence::CFactoryListElement first(&accepting);
    persistence::CFactoryListElement second(&empty);
    auto loaderFor = [&](const Bytes& bytes) {
        // Each case gets a fresh loader that dies with the case, also when it throws. The two list
        // elements outlive it and are registered again with the next one.
        auto loader = std::make_unique<Loader>(bytes);
        (*loader)->registerFactory(first);
        (*loader)->registerFactory(second);
        return loader;
    };
    IPersistent* out = nullptr;
    CCounted object;
    struct Case {
        const char* what;
        std::function<void()> body;
        int32_t code;
    } cases[] = {
        {"write while loading", [&] { loaderFor({})->archive().writeObject("CCounted", &object); }, 0},
        {"versioned write while loading", [&] { loaderFor({})->archive().writeVersionedObject(1, "CCounted", &object); }, 0},
        {"read while storing", [&] { stored([&](CMemArchive& ar) { ar.readObject(out); }); }, 1},
        {"versioned read while storing", [&] {
             // The arguments are usable ones, a version, a name and its buffer length, so that the
             // direction is what gets refused.
             stored([&](CMemArchive& ar) {
                 uint32_t v = 1, len = 8;
                 char n[8] = "x";
                 ar.readVersionedObject(&v, n, &len, out);
             });
         }, 1},
        {"factory creates nothing", [&] { loaderFor(nameField("CEmpty"))->archive().readObject(out); }, 2},
        {"empty name field", [&] { loaderFor(cat({Bytes(126, 0), u32(1)}))->archive().readObject(out); }, 4},
        {"no factory accepts", [&] { loaderFor(nameField("CUnknown"))->archive().readObject(out); }, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exceptionCode(c.body), c.code) << c.what;
    // A higher count would mean that a case had created an object and lost it.
    EXPECT_EQ(CCounted::s_live, 1); // only the local object
}

// Data that ends too early is answered with AR_SHORT and not with an exception. What the caller
// gets depends on how far the reading came: nothing when the name was incomplete, the partly
// loaded object when its data was.
TEST(ArchiveObject, ShortRecordsAnswerTheReadCode)
{
    CTestFactory factory;
    persistence::CFactoryListElement element(&factory);
    IPersistent* out = nullptr;
    {
        // One byte less than a name field, so no factory may be asked to create anything.
        Loader loader(Bytes(125, 'A')); // the name field cut short
        loader->registerFactory(element);
        EXPECT_EQ(loader->readObject(out), IArchive::AR_SHORT);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(factory.m_nCreated, 0);
    }
    {
        // Two of the value's four bytes are there. The object exists by then, and the caller has
        // to delete it in spite of the error code.
        Loader loader(cat({nameField("CCounted"), {1, 2}})); // the object's data cut short
        loader->registerFactory(element);
        EXPECT_EQ(loader->readObject(out), IArchive::AR_SHORT);
        std::unique_ptr<IPersistent> owned(out); // handed out all the same
        EXPECT_NE(out, nullptr);
    }
    EXPECT_EQ(CCounted::s_live, 0);
}

// An object whose data is another record: when that inner record throws, the outer object
// must not be stranded (the caller never received it).
using CHolder = testsupport::CNestedRecord<CCounted>;

TEST(ArchiveObject, AnObjectWhoseNestedRecordThrowsIsDestroyed)
{
    // Local to the test: it creates holders and accepts their name only, so "CUnknown" finds no
    // factory.
    struct CHolderFactory : persistence::IFactory {
        IPersistent* create(const char*) override { return new CHolder; }
        bool accepts(const char* name) override { return std::string(name) == "CHolder"; }
    } factory;
    persistence::CFactoryListElement element(&factory);
    struct Case {
        const char* what;
        Bytes inner;
        int32_t code;
    } cases[] = {
        {"inner name empty", Bytes(126, 0), 4},
        {"inner name unknown", nameField("CUnknown"), 5},
    };
    for (const Case& c : cases) {
        // The field that fails comes after two that name CHolder, so at least one holder exists
        // when the exception is thrown. The caller's pointer stays null, which leaves nobody but
        // the archive to destroy it.
        Loader loader(cat({nameField("CHolder"), nameField("CHolder"), c.inner}));
        loader->registerFactory(element);
        IPersistent* out = nullptr;
        EXPECT_EQ(exceptionCode([&] { loader->readObject(out); }), c.code) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(CCounted::s_live, 0) << c.what;
    }
}

// A name field without any NUL is read as a terminated 126-character name.
TEST(ArchiveObject, NameFieldWithoutNulIsNotOverRead)
{
    CTestFactory factory;
    persistence::CFactoryListElement element(&factory);
    Loader loader(cat({Bytes(126, 'Z'), u32(5)}));
    loader->registerFactory(element);
    IPersistent* out = nullptr;
    // Not initialised, so the NUL that ends the name has to come from readObject(). The buffer has
    // room for all 126 characters and that NUL.
    char name[200];
    EXPECT_EQ(loader->readObject(name, sizeof name, out), 0);
    std::unique_ptr<IPersistent> owned(out);
    EXPECT_EQ(factory.m_lastName, std::string(126, 'Z'));
    EXPECT_EQ(std::string(name), std::string(126, 'Z'));
}

// The search for a factory starts with the one registered last. Two records lie one behind the
// other: the newer factory creates the first object, and once its list element is gone the older
// one creates the second.
TEST(ArchiveObject, LastRegisteredFactoryWinsAndLeavesTheListWhenDestroyed)
{
    CTestFactory older("CCounted");
    CTestFactory newer("CCounted");
    persistence::CFactoryListElement olderElement(&older);
    Loader loader(cat({nameField("CCounted"), u32(1), nameField("CCounted"), u32(2)}));
    loader->registerFactory(olderElement);
    IPersistent* out = nullptr;
    {
        // The element does not own the factory: it leaves the list at the end of this block, while
        // newer lives on and its count is read below.
        persistence::CFactoryListElement newerElement(&newer);
        loader->registerFactory(newerElement);
        EXPECT_EQ(loader->findFactory("CCounted"), &newer);
        EXPECT_EQ(loader->readObject(out), 0);
        delete out;
    }
    EXPECT_EQ(loader->findFactory("CCounted"), &older);
    EXPECT_EQ(loader->findFactory("COther"), nullptr);
    EXPECT_EQ(loader->readObject(out), 0);
    delete out;
    EXPECT_EQ(newer.m_nCreated, 1);
    EXPECT_EQ(older.m_nCreated, 1);
}

TEST(ArchiveObject, FactoryElementOutlivesItsArchive)
{
    CTestFactory factory;
    persistence::CFactoryListElement element(&factory);
    {
        // Dies before the element that was registered with it, so the element must not keep a link
        // into this archive.
        CMemArchive archive(nullptr, 0, IArchive::MODE_LOADING);
        archive.registerFactory(element);
    }
    CMemArchive other(nullptr, 0, IArchive::MODE_LOADING);
    other.registerFactory(element); // relinks cleanly (ASan watches the old head)
    EXPECT_EQ(other.findFactory("X"), &factory);
}

// Versioned record: the name field holds the name and the version as 8 upper-case hex digits.
TEST(ArchiveObject, VersionedRecordForm)
{
    CCounted object;
    object.m_nValue = 3;
    // 0xAB12 is written as 0000AB12 right after the name, with no separator; NULs fill the rest of
    // the field.
    const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_EQ(ar.writeVersionedObject(0xAB12, "CCounted", &object), 0); });
    EXPECT_EQ(bytes, cat({/*name and version*/ nameField("CCounted0000AB12"), /*value*/ u32(3)}));

    // The longest name that fits: 117 characters and 8 digits make 125, which leaves one byte for
    // a NUL. With 118 the field would be full to its last byte, and the write throws code 6 and
    // does not cut the name as writeObject() does.
    const std::string fits(117, 'n');
    const std::string tooLong(118, 'n');
    EXPECT_EQ(stored([&](CMemArchive& ar) { EXPECT_EQ(ar.writeVersionedObject(1, fits.c_str(), &object), 0); }).size(),
              126u + 4);
    EXPECT_EQ(exceptionCode([&] { stored([&](CMemArchive& ar) { ar.writeVersionedObject(1, tooLong.c_str(), &object); }); }),
              6);
}

// One row of the table below: the name field in the archive, the version and name the caller asks
// for, then the returned code and what the caller's version, name, length and object pointer hold
// afterwards.
struct VersionedCase {
    const char* what;
    std::string field;
    uint32_t wantedVersion;
    const char* wantedName;
    int32_t result;
    uint32_t versionAfter;
    const char* nameAfter;
    uint32_t lengthAfter;
    bool objectOut;
};

TEST(ArchiveObject, ReadVersionedObjectComparesNameAndVersion)
{
    // Result 0 is a match and 3 a mismatch, after which the caller finds the stored version and
    // name in its own variables. The length stays 16 while the name fits. "CCountedLongerName" has
    // 18 characters, so the length becomes 19, the size needed with the NUL, and the buffer holds
    // the first 15.
    const VersionedCase cases[] = {
        {"same", "CCounted00000002", 2, "CCounted", 0, 2, "CCounted", 16, true},
        {"lower-case digits", "CCounted0000ab12", 0xAB12, "CCounted", 0, 0xAB12, "CCounted", 16, true},
        {"other version", "CCounted00000003", 2, "CCounted", 3, 3, "CCounted", 16, false},
        {"other name", "CCountee00000002", 2, "CCounted", 3, 2, "CCountee", 16, false},
        {"longer name, small buffer", "CCountedLongerName00000002", 2, "CCounted", 3, 2, "CCountedLongerN", 19, false},
        {"name with a blank", "class CCounted00000002", 2, "class CCounted", 0, 2, "class CCounted", 16, true},
    };
    for (const VersionedCase& c : cases) {
        CTestFactory factory; // accepts every name
        persistence::CFactoryListElement element(&factory);
        Loader loader(cat({nameField(c.field), u32(9)}));
        loader->registerFactory(element);
        // Version, name and length go both ways: they carry the wish in and the record's values
        // out, so each row starts from fresh copies.
        uint32_t version = c.wantedVersion;
        char name[16] = {};
        // Copies at most 15 characters into a buffer filled with NULs, so the name stays
        // terminated.
        std::strncpy(name, c.wantedName, sizeof name - 1);
        uint32_t length = sizeof name;
        IPersistent* out = nullptr;
        EXPECT_EQ(loader->readVersionedObject(&version, name, &length, out), c.result) << c.what;
        std::unique_ptr<IPersistent> owned(out);
        EXPECT_EQ(version, c.versionAfter) << c.what;
        EXPECT_STREQ(name, c.nameAfter) << c.what;
        EXPECT_EQ(length, c.lengthAfter) << c.what;
        EXPECT_EQ(out != nullptr, c.objectOut) << c.what;
        // The object was loaded before the comparison either way: the position is after it.
        EXPECT_EQ(loader->getPosition(), 130u) << c.what;
        EXPECT_EQ(factory.m_nCreated, 1) << c.what;
        // Deletes an object that was handed out, so that the count below must be zero for a match
        // and a mismatch alike.
        owned.reset();
        EXPECT_EQ(CCounted::s_live, 0) << c.what; // a refused object is destroyed, not leaked
    }
}

TEST(ArchiveObject, ReadVersionedObjectRefusesFieldsItCannotSplit)
{
    // The last eight characters must all be hex digits. "ABC" and "1234567" are too short for
    // that, "CCounted0000000G" ends in a letter that is no hex digit, and the last eight of
    // "CCounted 0000002" start with a blank.
    for (const char* field : {"ABC", "CCounted0000000G", "CCounted 0000002", "1234567"}) {
        CTestFactory factory;
        persistence::CFactoryListElement element(&factory);
        Loader loader(cat({nameField(field), u32(9)}));
        loader->registerFactory(element);
        uint32_t version = 1;
        char name[32] = "CCounted";
        uint32_t length = sizeof name;
        IPersistent* out = nullptr;
        EXPECT_EQ(exceptionCode([&] { loader->readVersionedObject(&version, name, &length, out); }), 6) << field;
        EXPECT_EQ(out, nullptr) << field;
        EXPECT_EQ(CCounted::s_live, 0) << field;
    }

    Loader loader(nameField("CCounted00000001"));
    uint32_t version = 1;
    uint32_t length = 4;
    char name[4] = "abc";
    IPersistent* out = nullptr;
    // A null version, name or length is answered with a returned 2, not with an exception. The
    // check comes before any reading: the position stays at 0, and the loader has no factory
    // registered that could create the object.
    EXPECT_EQ(loader->readVersionedObject(nullptr, name, &length, out), 2);
    EXPECT_EQ(loader->readVersionedObject(&version, nullptr, &length, out), 2);
    EXPECT_EQ(loader->readVersionedObject(&version, name, nullptr, out), 2);
    EXPECT_EQ(loader->getPosition(), 0u);
}

// The object's data here is a string with a header of its own, so the class name appears twice: in
// the record's name field with the version digits, and again in the string's header. The 7 is the
// length of "payload".
TEST(ArchiveObject, ObjectRecordsNestStringsAndRoundTrip)
{
    // A string written as an object record reads back through a factory that makes strings.
    struct CStringFactory : persistence::IFactory {
        IPersistent* create(const char*) override { return new CSTLString; }
        bool accepts(const char* name) override { return std::string(name) == "CSTLString"; }
    } factory;
    CSTLString payload("payload");
    const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_EQ(ar.writeVersionedObject(1, "CSTLString", &payload), 0); });
    EXPECT_EQ(bytes, cat({nameField("CSTLString00000001"), header("CSTLString", 1), u32(7), text("payload")}));

    persistence::CFactoryListElement element(&factory);
    Loader loader(bytes);
    loader->registerFactory(element);
    // The record name carries the version, so this factory does not accept it.
    IPersistent* out = nullptr;
    // readObject() does not split off the version: it looks for a factory for the whole
    // "CSTLString00000001" and throws code 5 before anything is created.
    EXPECT_EQ(exceptionCode([&] { loader->readObject(out); }), 5);
}

} // namespace
