/*
 * Keeps one record per supported model and answers type queries by searching them. The constructor
 * fills the record lists once, and they stay unchanged until the destructor, so the pointers the
 * find methods return hold for the factory's lifetime. Creating a node takes two steps: find the
 * record for the type code, then pass it to the installed creator. The static mappings from model
 * identities and old type numbers use the constant tables and need no factory object.
 */
#include "VorUzu/model/DeviceFactory.h"

#include <iterator>
#include <new>

#include "VorUzu/model/ModelTable.h"

namespace {

// Has to be the key that KEY_TYPES pairs with the bridge type.
constexpr int BRIDGE_KEY = 28;
// The bridge reports third value 5; the table row holds 0.
constexpr int32_t BRIDGE_THIRD_VALUE = 5;
// Copied into the bridge record, from where getBridgeTypeInfo hands it out.
constexpr uint32_t BRIDGE_DEVICE_LIMIT = 60;

// Model table key to type code. Rows without a type (prototypes, in-board and test systems)
// make unknown devices.
struct SKeyType {
    int key;
    int type;
};
// These pairs repeat the template arguments of the record aliases in the header, for example key 7
// with type 1. If the two differ, a model found by its identity gets another type than its record
// has.
constexpr SKeyType KEY_TYPES[] = {
    {2, DEVICE_TYPE_NS::E_P1_M70_4},      {3, DEVICE_TYPE_NS::E_P1_M50_4},
    {4, DEVICE_TYPE_NS::E_P1_M34_4},      {5, DEVICE_TYPE_NS::E_P1_M18_4},
    {7, DEVICE_TYPE_NS::E_P1_M90_4},      {28, DEVICE_TYPE_NS::E_P21_RBX24E},
    {14, DEVICE_TYPE_NS::E_P34_M14_8},    {15, DEVICE_TYPE_NS::E_P34_M14_4},
    {16, DEVICE_TYPE_NS::E_P34_M7_4},     {17, DEVICE_TYPE_NS::E_P34_M30_8},
    {20, DEVICE_TYPE_NS::E_P38_VT_8500},  {21, DEVICE_TYPE_NS::E_P38_VT_4500},
    {22, DEVICE_TYPE_NS::E_P38_VT_7000_Q}, {23, DEVICE_TYPE_NS::E_P38_VT_6000},
    {24, DEVICE_TYPE_NS::E_P38_VT_2500},  {25, DEVICE_TYPE_NS::E_P38_VT_4000_Q},
    {26, DEVICE_TYPE_NS::E_P38_VT_9500},
};

// Old files numbered the first four P1 models and the bridge from 1.
constexpr int LEGACY_TYPES[] = {
    DEVICE_TYPE_NS::E_P1_M70_4, DEVICE_TYPE_NS::E_P1_M50_4, DEVICE_TYPE_NS::E_P1_M34_4,
    DEVICE_TYPE_NS::E_P1_M18_4, DEVICE_TYPE_NS::E_P21_RBX24E,
};

// Copies only the part that bridges and devices share; the caller fills in the device limit or
// channel count.
void copyTypeInfo(CGenDevTypeInfo& to, const CGenDevTypeInfo& from)
{
    to.m_devType = from.m_devType;
    to.m_strManufacturer = from.m_strManufacturer;
    to.m_strModel = from.m_strModel;
}

bool sameModel(const tagDEV_MODEL_ID& a, const tagDEV_MODEL_ID& b)
{
    return a.platformId == b.platformId && a.modelNumber == b.modelNumber &&
           a.thirdValue == b.thirdValue;
}

} // namespace

// The channel count goes through a local that starts at 0, so it stays 0 if the lookup writes
// nothing.
CDeviceFactory::CDeviceTypeInfoAndTag::CDeviceTypeInfoAndTag(int key, int type)
{
    lookupModelDeviceType(m_tag, key);
    lookupModelName(m_strModel, key);
    int channels = 0;
    lookupModelChannelCount(channels, key);
    m_nChannels = channels;
    m_strManufacturer.assign(getStringByIndex(E_TEXT_MANUFACTURER));
    m_devType = type;
}

CDeviceFactory::P21_RBX24E::P21_RBX24E()
{
    lookupModelName(m_strModel, BRIDGE_KEY);
    lookupModelDeviceType(m_tag, BRIDGE_KEY);
    // Has to follow the tag lookup, which would otherwise put the table's 0 back. With 0 in the
    // tag, isSupported would refuse a bridge that reports 5.
    m_tag.thirdValue = BRIDGE_THIRD_VALUE;
    m_strManufacturer.assign(getStringByIndex(E_TEXT_MANUFACTURER));
    m_devType = DEVICE_TYPE_NS::E_P21_RBX24E;
    m_nDeviceLimit = BRIDGE_DEVICE_LIMIT;
}

CDeviceFactory::UNKNOWN_DEVICE::UNKNOWN_DEVICE()
{
    m_strManufacturer.assign(getStringByIndex(E_TEXT_UNKNOWN));
    m_strModel.assign(getStringByIndex(E_TEXT_UNKNOWN));
    m_devType = DEVICE_TYPE_NS::E_UNKNOWN_DEVICE;
    m_nChannels = 0;
}

// The order of these calls is the order in which getDeviceTypes lists the models, here by rising
// type code. A new model needs an alias in the header, a record here and an entry in KEY_TYPES,
// and its code must fall in a range of nodeClassOf.
CDeviceFactory::CDeviceFactory(CEthServer* ethServer, CUniqueIDFactory* uidFactory)
    : m_pEthServer(ethServer), m_pUIDFactory(uidFactory)
{
    m_bridgeTypes.push_back(std::make_unique<P21_RBX24E>());
    m_deviceTypes.push_back(std::make_unique<P1_M90_4>());
    m_deviceTypes.push_back(std::make_unique<P1_M70_4>());
    m_deviceTypes.push_back(std::make_unique<P1_M50_4>());
    m_deviceTypes.push_back(std::make_unique<P1_M34_4>());
    m_deviceTypes.push_back(std::make_unique<P1_M18_4>());
    m_deviceTypes.push_back(std::make_unique<P34_M30_8>());
    m_deviceTypes.push_back(std::make_unique<P34_M14_8>());
    m_deviceTypes.push_back(std::make_unique<P34_M14_4>());
    m_deviceTypes.push_back(std::make_unique<P34_M7_4>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_9500>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_8500>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_7000_Q>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_6000>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_4500>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_4000_Q>());
    m_deviceTypes.push_back(std::make_unique<P38_VT_2500>());
    m_pUnknownDevice = std::make_unique<UNKNOWN_DEVICE>();
}

// Creators receive references to these records, so a reference kept beyond this point dangles. The
// server and ID factory pointers are not deleted here.
CDeviceFactory::~CDeviceFactory()
{
    m_bridgeTypes.clear();
    m_deviceTypes.clear();
    m_pUnknownDevice.reset();
}

void CDeviceFactory::setDeviceCreator(ENodeClass nodeClass, DeviceCreator creator)
{
    // E_NODE_CLASSES is the array's size, not a slot, so it is refused like any value out of
    // range, without a report. An empty creator is stored and makes createDevice return null for
    // that class.
    if (nodeClass >= 0 && nodeClass < E_NODE_CLASSES)
        m_deviceCreators[nodeClass] = std::move(creator);
}

void CDeviceFactory::setBridgeCreator(BridgeCreator creator)
{
    m_bridgeCreator = std::move(creator);
}

const CDeviceFactory::CBridgeTypeInfoAndTag* CDeviceFactory::findBridgeType(int type) const
{
    for (const auto& record : m_bridgeTypes) {
        if (record->m_devType == type)
            return record.get();
    }
    return nullptr;
}

const CDeviceFactory::CDeviceTypeInfoAndTag* CDeviceFactory::findDeviceType(int type) const
{
    for (const auto& record : m_deviceTypes) {
        if (record->m_devType == type)
            return record.get();
    }
    return nullptr;
}

// Relies on each platform's codes being contiguous in EDeviceType: 10 lies within 7 to 11 and
// gives P34. The bridge's 6 falls between two ranges and gives the unknown class.
CDeviceFactory::ENodeClass CDeviceFactory::nodeClassOf(int type)
{
    if (type >= DEVICE_TYPE_NS::E_P1_M90_4 && type <= DEVICE_TYPE_NS::E_P1_M18_4)
        return E_NODE_P1;
    if (type >= DEVICE_TYPE_NS::E_P34_M30_8 && type <= DEVICE_TYPE_NS::E_P34_M7_4)
        return E_NODE_P34;
    if (type >= DEVICE_TYPE_NS::E_P38_VT_9500 && type <= DEVICE_TYPE_NS::E_P38_VT_2500)
        return E_NODE_P38;
    return E_NODE_UNKNOWN;
}

void CDeviceFactory::getBridgeTypes(std::vector<CGenDevTypeInfo>& types)
{
    types.clear();
    for (const auto& record : m_bridgeTypes)
        types.push_back(CGenDevTypeInfo(*record));
}

// Unlike createDevice, there is no fallback for an unknown code: it gives null. Only
// std::bad_alloc is turned into null; other exceptions from the creator reach the caller.
IBridge* CDeviceFactory::createBridge(const int& type, int subnet)
{
    const CBridgeTypeInfoAndTag* record = findBridgeType(type);
    if (!record || !m_bridgeCreator)
        return nullptr;
    try {
        return m_bridgeCreator(*record, subnet, m_pEthServer);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CDeviceFactory::getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type)
{
    if (const CBridgeTypeInfoAndTag* record = findBridgeType(type)) {
        copyTypeInfo(info, *record);
        info.m_nDeviceLimit = record->m_nDeviceLimit;
        return true;
    }
    copyTypeInfo(info, *m_pUnknownDevice);
    info.m_nDeviceLimit = 0;
    return false;
}

// The bridge type is ignored, so the list is the same for every bridge. The entries are cut down
// to the common part and carry no channel count; getDeviceTypeInfo supplies it.
void CDeviceFactory::getDeviceTypes(std::vector<CGenDevTypeInfo>& types, const int&)
{
    types.clear();
    for (const auto& record : m_deviceTypes)
        types.push_back(CGenDevTypeInfo(*record));
}

IDevice* CDeviceFactory::createDevice(const int& type, int deviceNumber)
{
    // The class follows from a type that a record has: a code inside a platform's range
    // without a record (8) is an unknown device.
    const CDeviceTypeInfo* record = findDeviceType(type);
    const ENodeClass nodeClass = record ? nodeClassOf(type) : E_NODE_UNKNOWN;
    // The creator then sees type code 0 and no channels, not the code that was asked for.
    if (!record)
        record = m_pUnknownDevice.get();
    // nodeClassOf returns only the four real classes, so the index stays inside the array.
    const DeviceCreator& creator = m_deviceCreators[nodeClass];
    if (!creator)
        return nullptr;
    try {
        return creator(*record, deviceNumber);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CDeviceFactory::getDeviceTypeInfo(CDeviceTypeInfo& info, const int& type)
{
    const CDeviceTypeInfo* record = findDeviceType(type);
    const bool found = record != nullptr;
    // An unknown code still fills info, with the unknown texts and 0 channels; only the return
    // value tells the difference.
    if (!record)
        record = m_pUnknownDevice.get();
    copyTypeInfo(info, *record);
    info.m_nChannels = record->m_nChannels;
    return found;
}

bool CDeviceFactory::isSupported(const tagDEV_MODEL_ID& model) const
{
    tagDEV_MODEL_ID tag;
    for (const auto& record : m_bridgeTypes) {
        record->getTag(tag);
        if (sameModel(tag, model))
            return true;
    }
    for (const auto& record : m_deviceTypes) {
        record->getTag(tag);
        if (sameModel(tag, model))
            return true;
    }
    return false;
}

bool CDeviceFactory::getTypeInfo(CGenDevTypeInfo& info, const int& type) const
{
    // The order of the two searches does not matter, since no code is in both lists: 6 is the only
    // bridge code.
    if (const CBridgeTypeInfoAndTag* bridge = findBridgeType(type)) {
        copyTypeInfo(info, *bridge);
        return true;
    }
    if (const CDeviceTypeInfoAndTag* device = findDeviceType(type)) {
        copyTypeInfo(info, *device);
        return true;
    }
    copyTypeInfo(info, *m_pUnknownDevice);
    return false;
}

bool CDeviceFactory::getModelId(tagDEV_MODEL_ID& model, const int& type) const
{
    if (const CBridgeTypeInfoAndTag* bridge = findBridgeType(type)) {
        bridge->getTag(model);
        return true;
    }
    if (const CDeviceTypeInfoAndTag* device = findDeviceType(type)) {
        device->getTag(model);
        return true;
    }
    // Clears whatever the caller passed in, so no earlier identity remains after a false result.
    model = tagDEV_MODEL_ID{};
    return false;
}

void CDeviceFactory::devTypeFromModel(int& type, const tagDEV_MODEL_ID& model)
{
    // Set first, so a failed lookup and a key without a type both end with 0. A match goes from
    // identity to key to type, for example key 20 to type 13.
    type = DEVICE_TYPE_NS::E_UNKNOWN_DEVICE;
    int key = 0;
    if (!lookupModelKey(key, model))
        return;
    for (const SKeyType& entry : KEY_TYPES) {
        if (entry.key == key) {
            type = entry.type;
            return;
        }
    }
}

int CDeviceFactory::devTypeFromLegacyCode(const unsigned& legacyType)
{
    // Zero has to be refused before the subtraction, which would wrap around in unsigned
    // arithmetic. Number 5 reads entry 4, the bridge, type 6.
    if (legacyType < 1 || legacyType > std::size(LEGACY_TYPES))
        return DEVICE_TYPE_NS::E_UNKNOWN_DEVICE;
    return LEGACY_TYPES[legacyType - 1];
}
