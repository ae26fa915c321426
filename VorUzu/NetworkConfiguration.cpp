// The configuration file's content: the tree written as "root" with its "bridge" elements (each
// with its "device" elements, each with its "channel" elements), then "group" and "pwrGroup"
// elements; and the tree rebuilt from them. Every node writes and reads its own attributes; this
// file lays out the elements, creates the nodes and relates the addresses stored in the file to
// the addresses the nodes get now.
#include "VorUzu/Network.h"

#include <algorithm>
#include <utility>

#include "VorUzu/NetworkLocks.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/PwrGroup.h"
#include "VorUzu/model/Root.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "core/STLVector.h"

namespace {

// The bridge's address, written only into copies of the tree.
const CSTLString KEY_BRIDGE_PROP_ADDR("propAddr");

// A bridge element without "subnetID" is loaded on this subnet.
constexpr uint32_t DEFAULT_SUBNET = 99;
// The highest subnet that has a device label.
constexpr uint32_t LAST_SUBNET = NUM_LETTER_NAMES;

bool isChannelNode(tagPROP_ADDR_BF address)
{
    return isChannelOfDevice(address, address);
}

bool isDeviceNode(tagPROP_ADDR_BF address)
{
    return isDeviceOfBridge(address, address);
}

[[noreturn]] void failLoad(CNetwork::ELoadFailure code)
{
    throw HARVEX::CUnexpectedException("Unexpected exception:", CNetwork::LOAD_FAILURE_SOURCE, code, __TIMESTAMP__);
}

// The type of a bridge or device element: its model identity through the model table, or in
// older files its legacy type number.
int typeOfElement(INode& element, const CSTLString& platformKey, const CSTLString& modelKey,
                  const CSTLString& legacyKey)
{
    uint32_t platform = 0;
    if (element.getUInt32(platformKey, platform, 0)) {
        uint32_t model = 0;
        element.getUInt32(modelKey, model, 0);
        tagDEV_MODEL_ID identity;
        identity.platformId = static_cast<int32_t>(platform);
        identity.modelNumber = static_cast<int32_t>(model);
        int type = 0;
        CDeviceFactory::devTypeFromModel(type, identity);
        return type;
    }
    uint32_t legacy = 0;
    element.getUInt32(legacyKey, legacy, 0);
    return CDeviceFactory::devTypeFromLegacyCode(legacy);
}

} // namespace

// One loading of a file's content. The nodes it creates are removed again unless it finishes,
// so a file that fails part way leaves the tree as it found it. A copy of the tree is loaded
// with its addresses kept: every node takes the address stored for it.
class CNetwork::CConfigurationLoad {
public:
    CConfigurationLoad(CNetwork& network, EAddresses addresses)
        : m_network(network), m_root(*network.m_pRoot), m_addresses(addresses)
    {
    }
    ~CConfigurationLoad();
    CConfigurationLoad(const CConfigurationLoad&) = delete;
    CConfigurationLoad& operator=(const CConfigurationLoad&) = delete;

    void run(INode& container);
    AddressMap takeTranslations()
    {
        m_bFinished = true;
        return std::move(m_translated);
    }

private:
    void loadBridge(INode& element);
    void loadDevice(IBridge& bridge, INode& element);
    template <typename Group>
    void loadGroup(INode& element, bool (CRoot::*create)(tagPROP_ADDR_BF&), bool (*isMemberShape)(tagPROP_ADDR_BF),
                   ELoadFailure noMemberList);
    void remember(uint32_t stored, const tagPROP_ADDR_BF& current);
    // The address the element's node is to take: in a copy the one stored under the key, in a
    // file none (the attribute is not even read there).
    tagPROP_ADDR_BF wanted(INode& element, const CSTLString& key) const;

    CNetwork& m_network;
    CRoot& m_root;
    const EAddresses m_addresses;
    AddressMap m_translated;
    // Top-level nodes created so far, in order of creation.
    std::vector<tagPROP_ADDR_BF> m_created;
    bool m_bFinished = false;
};

CNetwork::CConfigurationLoad::~CConfigurationLoad()
{
    if (m_bFinished)
        return;
    // Last created first: groups go before the bridges whose channels they hold.
    for (auto created = m_created.rbegin(); created != m_created.rend(); ++created) {
        if (isPwrGroupAddr(*created))
            m_root.deletePwrGroup(*created);
        else
            m_root.deleteNode(*created);
    }
}

tagPROP_ADDR_BF CNetwork::CConfigurationLoad::wanted(INode& element, const CSTLString& key) const
{
    uint32_t stored = PA_ROOT.raw;
    if (m_addresses != ADDRESSES_KEPT || !element.getUInt32(key, stored, PA_ROOT.raw) || stored == PA_ROOT.raw)
        return PA_NONE;
    return tagPROP_ADDR_BF(stored);
}

void CNetwork::CConfigurationLoad::remember(uint32_t stored, const tagPROP_ADDR_BF& current)
{
    // A missing "propAddr" reads 0, the root's address, which no member can name.
    if (stored != PA_ROOT.raw)
        m_translated.emplace(stored, current);
}

void CNetwork::CConfigurationLoad::run(INode& container)
{
    // A whole configuration, with every member of its groups, is one change of it.
    const CCfgChangedHold oneChange(&m_root);
    INode* rootElement = container.findNode(KEY_ELEM_ROOT);
    if (!rootElement)
        failLoad(LOAD_NO_ROOT);
    m_root.load(*rootElement);

    std::vector<INode*> elements;
    rootElement->getNodes(KEY_ELEM_BRIDGE, elements);
    for (INode* element : elements)
        loadBridge(*element);
    rootElement->getNodes(KEY_ELEM_GROUP, elements);
    for (INode* element : elements)
        loadGroup<COutputGroup>(*element, &CRoot::createOutputGroup, &isChannelNode, LOAD_NO_MEMBER_CHANNELS);
    rootElement->getNodes(KEY_ELEM_PWR_GROUP, elements);
    for (INode* element : elements)
        loadGroup<CPwrGroup>(*element, &CRoot::createPwrGroup, &isDeviceNode, LOAD_NO_MEMBER_DEVICES);
}

void CNetwork::CConfigurationLoad::loadBridge(INode& element)
{
    const int type = typeOfElement(element, KEY_CFG_BRIDGE_PLFID, KEY_CFG_BRIDGE_MDLID, KEY_CFG_BRIDGE_DEV_TYPE);
    uint32_t subnet = DEFAULT_SUBNET;
    element.getUInt32(KEY_CFG_BRIDGE_SUBNET_ID, subnet, DEFAULT_SUBNET);
    // Beyond the last subnet no device could be labelled; a huge number would turn negative.
    if (subnet > LAST_SUBNET)
        failLoad(LOAD_SUBNET_OUT_OF_RANGE);
    tagPROP_ADDR_BF address;
    {
        const CRoot::CWantedAddress keep(m_root, wanted(element, KEY_BRIDGE_PROP_ADDR));
        if (!m_root.addBridge(address, type, static_cast<int>(subnet)))
            failLoad(LOAD_BRIDGE_NOT_ADDED);
    }
    m_created.push_back(address);
    IBridge* bridge = m_network.findBridge(address);
    if (!bridge)
        failLoad(LOAD_BRIDGE_NOT_ADDED);
    bridge->load(element);

    std::vector<INode*> devices;
    element.getNodes(KEY_ELEM_DEVICE, devices);
    for (INode* device : devices)
        loadDevice(*bridge, *device);
}

void CNetwork::CConfigurationLoad::loadDevice(IBridge& bridge, INode& element)
{
    const int type = typeOfElement(element, KEY_CFG_DEV_PLFID, KEY_CFG_DEV_MDLID, KEY_CFG_DEV_DEV_TYPE);
    // A model the table does not know loads as an unknown device; a known type must be one the
    // bridge takes (an older file's type 5 names the bridge itself).
    if (type != DEVICE_TYPE_NS::E_UNKNOWN_DEVICE && !bridgeTakesType(bridge, type))
        failLoad(LOAD_DEVICE_NOT_ADDED);
    tagPROP_ADDR_BF address;
    {
        const CRoot::CWantedAddress keep(m_root, wanted(element, KEY_DEV_PROP_ADDR));
        if (!bridge.addDevice(address, type))
            failLoad(LOAD_DEVICE_NOT_ADDED);
    }
    IDevice* device = m_network.findDevice(address);
    if (!device)
        failLoad(LOAD_DEVICE_NOT_ADDED);
    device->load(element);
    uint32_t stored = 0;
    element.getUInt32(KEY_DEV_PROP_ADDR, stored, 0);
    remember(stored, address);

    // Channels pair with the element's "channel" children by order, as long as both last.
    CSTLVector<tagPROP_ADDR_BF> channels;
    m_root.getChannels(channels, address);
    std::vector<INode*> children;
    element.getNodes(KEY_DEV_CHANNEL, children);
    const std::size_t paired = std::min(children.size(), static_cast<std::size_t>(channels.size()));
    for (std::size_t i = 0; i < paired; ++i) {
        uint32_t storedChannel = 0;
        children[i]->getUInt32(KEY_CH_PROP_ADDR, storedChannel, 0);
        remember(storedChannel, channels[static_cast<int32_t>(i)]);
    }
}

template <typename Group>
void CNetwork::CConfigurationLoad::loadGroup(INode& element, bool (CRoot::*create)(tagPROP_ADDR_BF&),
                                             bool (*isMemberShape)(tagPROP_ADDR_BF), ELoadFailure noMemberList)
{
    tagPROP_ADDR_BF address;
    {
        const CRoot::CWantedAddress keep(m_root, wanted(element, KEY_GRP_PROP_ADDR));
        if (!(m_root.*create)(address))
            failLoad(LOAD_GROUP_NOT_ADDED);
    }
    m_created.push_back(address);
    auto* group = m_network.findGroup<Group>(address);
    if (!group)
        failLoad(LOAD_GROUP_NOT_ADDED);
    uint32_t stored = 0;
    element.getUInt32(KEY_GRP_PROP_ADDR, stored, 0);
    group->load(element);
    // Members translate only to nodes of their kind that this file created.
    const auto translate = [this, isMemberShape](tagPROP_ADDR_BF member) {
        const auto found = m_translated.find(member.raw);
        return found != m_translated.end() && isMemberShape(found->second) ? found->second : PA_NONE;
    };
    if (!group->loadMembers(element, translate))
        failLoad(noMemberList);
    remember(stored, address);
}

void CNetwork::loadConfiguration(INode& container, AddressMap& translated, EAddresses addresses)
{
    CAllLock all(*this);
    if (!m_pRoot)
        failLoad(LOAD_NO_ROOT);
    CConfigurationLoad load(*this, addresses);
    load.run(container);
    translated = load.takeTranslations();
}

void CNetwork::loadConfiguration(INode& container)
{
    AddressMap translated;
    loadConfiguration(container, translated);
}

void CNetwork::saveConfigurationCopy(INode& container)
{
    saveConfiguration(container, ADDRESSES_KEPT);
}

void CNetwork::restoreConfigurationCopy(INode& container)
{
    AddressMap translated;
    loadConfiguration(container, translated, ADDRESSES_KEPT);
}

void CNetwork::saveConfiguration(INode& container)
{
    saveConfiguration(container, ADDRESSES_NEW);
}

void CNetwork::saveConfiguration(INode& container, EAddresses addresses)
{
    CTreeLock tree(*this);
    if (!m_pRoot)
        return;
    INode* rootElement = container.addNode(KEY_ELEM_ROOT);
    m_pRoot->save(*rootElement);

    CSTLVector<tagPROP_ADDR_BF> bridges;
    m_pRoot->getBridges(bridges, PA_ROOT);
    std::vector<IDevice*> nodes;
    std::vector<std::pair<int32_t, IDevice*>> devices;
    for (int32_t b = 0; b < bridges.size(); ++b) {
        IBridge* bridge = findBridge(bridges[b]);
        if (!bridge)
            continue;
        INode* bridgeElement = rootElement->addNode(KEY_ELEM_BRIDGE);
        bridge->save(*bridgeElement);
        // A file keeps no bridge address (bridges close up their numbers on loading); a copy
        // does, to be put back as it was.
        if (addresses == ADDRESSES_KEPT)
            bridgeElement->setUInt32(KEY_BRIDGE_PROP_ADDR, bridges[b].raw);
        // Devices in the order of their positions, which inserts and moves make differ from
        // the order of their addresses.
        m_pRoot->getDeviceNodes(nodes, bridges[b]);
        devices.clear();
        for (IDevice* device : nodes)
            devices.emplace_back(device->getSubnetPosition(), device);
        std::stable_sort(devices.begin(), devices.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (size_t d = 0; d < devices.size(); ++d) {
            if (d + 1 < devices.size())
                devices[d + 1].second->prefetch();
            devices[d].second->save(*bridgeElement->addNode(KEY_ELEM_DEVICE));
        }
    }

    CSTLVector<tagPROP_ADDR_BF> groups;
    m_pRoot->getGroups(groups);
    for (int32_t g = 0; g < groups.size(); ++g) {
        if (auto* group = findGroup<COutputGroup>(groups[g]))
            group->save(*rootElement->addNode(KEY_ELEM_GROUP));
    }
    m_pRoot->getPwrGroups(groups);
    for (int32_t g = 0; g < groups.size(); ++g) {
        if (auto* group = findGroup<CPwrGroup>(groups[g]))
            group->save(*rootElement->addNode(KEY_ELEM_PWR_GROUP));
    }
}
