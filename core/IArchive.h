#pragma once
// The typed binary archive: a byte stream that is either storing (written to) or loading (read
// from), never both at once. Stream operations answer a result code and never throw; object
// operations throw IArchive::CArchiveException on misuse and on records they cannot place.
//
// Every typed operator below is one call of read or write with the value's width as element
// size and count 1, in little-endian order. They are virtual so that an archive with another
// byte order (the network archive) overrides them; the class header, string and vector forms
// go through them. A subclass that overrides some overloads of operator<< or operator>> should
// bring the rest into scope with a using-declaration.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include <cstdint>

#include "core/IPersistent.h"

class CMemFileEmulator;
class IArchiveExt;

namespace persistence {

// Creates persistent objects by class name for IArchive::readObject.
class IFactory {
public:
    virtual ~IFactory() = default;
    // A new object of that class (the caller owns it), or null.
    virtual IPersistent* create(const char* className) = 0;
    // True when this factory creates objects of that class.
    virtual bool accepts(const char* className) = 0;
};

// One entry of an archive's factory list, an intrusive doubly linked list. The owner of the
// factory keeps the element alive while the archive may use it; destroying the element takes
// it out of whatever list holds it.
class CFactoryListElement {
public:
    explicit CFactoryListElement(IFactory* factory = nullptr);
    virtual ~CFactoryListElement();
    CFactoryListElement(const CFactoryListElement&) = delete;
    CFactoryListElement& operator=(const CFactoryListElement&) = delete;

    IFactory* getFactory() const { return m_pFactory; }
    CFactoryListElement* getNext() const { return m_pNext; }

    // Links this element right after prev (taking it out of any list first).
    void linkAfter(CFactoryListElement& prev);
    // Joins the neighbours and leaves this element alone.
    void unlink();

private:
    IFactory* m_pFactory;
    CFactoryListElement* m_pPrev = nullptr;
    CFactoryListElement* m_pNext = nullptr;
};

} // namespace persistence

class IArchive {
public:
    // Mode of an archive; no other value is accepted.
    static constexpr int32_t MODE_LOADING = 0;
    static constexpr int32_t MODE_STORING = 1;

    // Result codes of the stream operations; the class header adds the last two, the
    // versioned object read adds AR_NAME_DIFFERS for a name or a version that differs.
    static constexpr int32_t AR_OK = 0;
    static constexpr int32_t AR_SHORT = 1;          // not enough data to read, or no room to write
    static constexpr int32_t AR_WRONG_MODE = 2;     // a write while loading or a read while storing
    static constexpr int32_t AR_NAME_DIFFERS = 3;
    static constexpr int32_t AR_VERSION_DIFFERS = 4;

    // Width of the class-name field of an object record.
    static constexpr uint32_t OBJECT_NAME_FIELD = 126;

    // Thrown by value for misuse of an archive and for object records it cannot place.
    class CArchiveException {
    public:
        static constexpr int32_t E_WRITE_WHILE_LOADING = 0;
        static constexpr int32_t E_READ_WHILE_STORING = 1;
        static constexpr int32_t E_NOT_CREATED = 2;     // the factory created no object
        static constexpr int32_t E_EMPTY_NAME = 4;      // the record's name field is empty
        static constexpr int32_t E_NO_FACTORY = 5;      // no factory accepts the name
        static constexpr int32_t E_VERSIONED_NAME = 6;  // too long to write, or cannot be split

        explicit CArchiveException(int32_t code) : m_nCode(code) {}
        virtual ~CArchiveException() = default;
        int32_t getCode() const { return m_nCode; }

    private:
        int32_t m_nCode;
    };

    explicit IArchive(int32_t mode);
    virtual ~IArchive();
    IArchive(const IArchive&) = delete;
    IArchive& operator=(const IArchive&) = delete;

    // The most recently registered factory that accepts the name, or null.
    virtual persistence::IFactory* findFactory(const char* className);

    // Reads an object record and creates the object through a factory; out receives it (the
    // caller owns it, also when the result is not 0). Returns 0, or 1 when the object's own data
    // did not load, or the failed read's code. The name is copied, cut to fit and terminated,
    // into nameBuffer when one is given.
    virtual int32_t readObject(IPersistent*& out);
    virtual int32_t readObject(char* nameBuffer, uint32_t bufferLength, IPersistent*& out);
    // Writes an object record named after the object's run-time class: "class " and the
    // class's qualified name (for a nested class "class Outer::Inner"). Returns 0, 1 when the
    // object's serialize failed, or the failed write's code.
    virtual int32_t writeObject(IPersistent* object);
    virtual int32_t writeObject(const char* className, IPersistent* object);

    virtual bool isStoring() const;
    virtual bool isLoading() const;

    // Raw transfer of elementSize x count bytes: 0, 1 or 2; a failed transfer moves nothing.
    virtual int32_t write(const void* source, uint32_t elementSize, uint32_t count) = 0;
    virtual int32_t read(void* destination, uint32_t elementSize, uint32_t count) = 0;

    virtual int32_t operator>>(bool& value);
    virtual int32_t operator>>(double& value);
    virtual int32_t operator>>(int64_t& value);
    virtual int32_t operator>>(float& value);
    virtual int32_t operator>>(int32_t& value);
    virtual int32_t operator>>(char32_t& value);
    virtual int32_t operator>>(uint32_t& value);   // lengths and counts of the archive forms
    virtual int32_t operator>>(wchar_t& value);
    virtual int32_t operator>>(int16_t& value);
    virtual int32_t operator>>(uint16_t& value);
    virtual int32_t operator>>(char& value);
    virtual int32_t operator>>(unsigned char& value);
    virtual int32_t operator>>(IPersistent*& object);

    virtual int32_t operator<<(bool value);
    virtual int32_t operator<<(double value);
    virtual int32_t operator<<(int64_t value);
    virtual int32_t operator<<(float value);
    virtual int32_t operator<<(int32_t value);
    virtual int32_t operator<<(char32_t value);
    virtual int32_t operator<<(uint32_t value);    // lengths and counts of the archive forms
    virtual int32_t operator<<(wchar_t value);
    virtual int32_t operator<<(int16_t value);
    virtual int32_t operator<<(uint16_t value);
    virtual int32_t operator<<(char value);
    virtual int32_t operator<<(unsigned char value);
    virtual int32_t operator<<(IPersistent* object);

    // An object record whose name field holds the class name followed by the version as 8
    // upper-case hexadecimal digits. Names of up to 117 characters fit.
    virtual int32_t writeVersionedObject(uint32_t version, const char* className, IPersistent* object);
    // Reads such a record. 0 when name and version equal *version and nameBuffer; 3 when they
    // differ: the object is then destroyed (out is null), the read name is copied into
    // nameBuffer (cut to *bufferLength and terminated), the read version stored in *version
    // and *bufferLength raised to the name's length + 1 when it was smaller. 2 when a pointer
    // is null; another code from readObject as it came (out as readObject left it).
    virtual int32_t readVersionedObject(uint32_t* version, char* nameBuffer, uint32_t* bufferLength,
                                        IPersistent*& out);

    // Links the element at the front of the factory list.
    virtual void registerFactory(persistence::CFactoryListElement& element);

    // The archive's class-header interface, or null when it has none. The string and vector
    // forms need it; an archive hands it over once instead of being cast for every value.
    IArchiveExt* getExt() const { return m_pExt; }

    // In-place access for value types that compose or parse a whole record in the memory
    // block under the archive rather than field by field through the typed operators: the
    // block, null when the archive has none, and whether the archive's typed 32-bit values
    // (its class header's included) are big-endian rather than little-endian. An archive hands
    // out its block only when its class header is the one IArchiveExt describes and its raw
    // reads and writes go straight to the block. A record that does not fit or does not parse
    // in place is left to the typed operators, which then decide.
    // Plain members rather than virtual operations, as is getMode: a short string costs a few
    // nanoseconds in place, and each virtual call would add one or two.
    CMemFileEmulator* getBlock() const { return m_pBlock; }
    bool isBlockBigEndian() const { return m_bBlockBigEndian; }
    // MODE_STORING or MODE_LOADING; isStoring and isLoading are its virtual forms.
    int32_t getMode() const { return m_nMode; }

protected:
    void setMode(int32_t mode) { m_nMode = mode; }
    void setExt(IArchiveExt* ext) { m_pExt = ext; }
    void setBlock(CMemFileEmulator* block, bool bigEndian)
    {
        m_pBlock = block;
        m_bBlockBigEndian = bigEndian;
    }

private:
    int32_t m_nMode;
    IArchiveExt* m_pExt = nullptr;
    CMemFileEmulator* m_pBlock = nullptr;
    bool m_bBlockBigEndian = false;
    persistence::CFactoryListElement m_factoryHead;
};
