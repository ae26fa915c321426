#pragma once
// The network content of a configuration file as the network service writes and reads it, for
// the model's tests that store nodes in a real file: bridges in address order, each with its
// devices in ascending configured position, then the output groups and the power groups, each
// in address order. Reading creates every node anew (bridges with their stored subnet and type,
// devices with their stored type), lets each load its own element, and translates the groups'
// stored member addresses to the new ones.
#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "VorUzu/model/ConfiguredType.h"
#include "VorUzu/model/Group.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/Root.h"
#include "core/KeyStrings.h"
#include "core/STLVector.h"
#include "document/XMLDocument.h"

namespace modeltest {

inline std::vector<tagPROP_ADDR_BF> addressList(const CSTLVector<tagPROP_ADDR_BF>& list)
{
    return {list.data(), list.data() + list.size()};
}
inline std::vector<tagPROP_ADDR_BF> bridgesOf(CRoot& root)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    root.getBridges(list, PA_ROOT);
    return addressList(list);
}
inline std::vector<tagPROP_ADDR_BF> outputGroupsOf(CRoot& root)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    root.getGroups(list);
    return addressList(list);
}
inline std::vector<tagPROP_ADDR_BF> powerGroupsOf(CRoot& root)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    root.getPwrGroups(list);
    return addressList(list);
}
inline std::vector<tagPROP_ADDR_BF> channelsOfDevice(CRoot& root, tagPROP_ADDR_BF device)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    root.getChannels(list, device);
    return addressList(list);
}
// A bridge's devices in ascending configured position.
inline std::vector<tagPROP_ADDR_BF> devicesByNumber(CRoot& root, tagPROP_ADDR_BF bridge)
{
    CSTLVector<tagPROP_ADDR_BF> list;
    root.getDevices(list, bridge);
    std::vector<std::pair<int, tagPROP_ADDR_BF>> numbered;
    for (tagPROP_ADDR_BF device : addressList(list)) {
        CCfgDevInfo info;
        if (auto* node = dynamic_cast<IDevice*>(root.findNode(device)))
            node->getDevInfo(info);
        numbered.emplace_back(info.m_nDeviceNumber, device);
    }
    std::stable_sort(numbered.begin(), numbered.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<tagPROP_ADDR_BF> devices;
    for (const auto& entry : numbered)
        devices.push_back(entry.second);
    return devices;
}

// Writes the content below the document's root element.
inline void saveContent(CRoot& root, INode& document)
{
    INode* content = document.addNode(KEY_ELEM_ROOT);
    for (tagPROP_ADDR_BF bridge : bridgesOf(root)) {
        INode* bridgeElement = content->addNode(KEY_ELEM_BRIDGE);
        dynamic_cast<IBridge&>(*root.findNode(bridge)).save(*bridgeElement);
        for (tagPROP_ADDR_BF device : devicesByNumber(root, bridge))
            dynamic_cast<IDevice&>(*root.findNode(device)).save(*bridgeElement->addNode(KEY_ELEM_DEVICE));
    }
    for (tagPROP_ADDR_BF group : outputGroupsOf(root))
        dynamic_cast<CGroup&>(*root.findNode(group)).save(*content->addNode(KEY_ELEM_GROUP));
    for (tagPROP_ADDR_BF group : powerGroupsOf(root))
        dynamic_cast<CGroup&>(*root.findNode(group)).save(*content->addNode(KEY_ELEM_PWR_GROUP));
}

// Reads the content into the tree; false when the document has no content or the tree refuses
// a node or a member list.
inline bool loadContent(CRoot& root, INode& document)
{
    INode* content = document.findNode(KEY_ELEM_ROOT);
    if (content == nullptr)
        return false;
    const auto storedAddress = [](INode& element, const CSTLString& key) {
        uint32_t stored = 0;
        element.getUInt32(key, stored, 0);
        return tagPROP_ADDR_BF(stored);
    };
    std::map<tagPROP_ADDR_BF, tagPROP_ADDR_BF> addresses;
    std::vector<INode*> bridgeElements;
    content->getNodes(KEY_ELEM_BRIDGE, bridgeElements);
    for (INode* bridgeElement : bridgeElements) {
        uint32_t subnet = 0;
        bridgeElement->getUInt32(KEY_CFG_BRIDGE_SUBNET_ID, subnet, 99);
        const int type = loadConfiguredType(*bridgeElement, KEY_CFG_BRIDGE_PLFID, KEY_CFG_BRIDGE_MDLID,
                                            KEY_CFG_BRIDGE_DEV_TYPE);
        tagPROP_ADDR_BF bridgeAddress = PA_NONE;
        if (!root.addBridge(bridgeAddress, type, static_cast<int>(subnet)))
            return false;
        auto& bridge = dynamic_cast<IBridge&>(*root.findNode(bridgeAddress));
        bridge.load(*bridgeElement);
        std::vector<INode*> deviceElements;
        bridgeElement->getNodes(KEY_ELEM_DEVICE, deviceElements);
        for (INode* deviceElement : deviceElements) {
            const int deviceType = loadConfiguredType(*deviceElement, KEY_CFG_DEV_PLFID, KEY_CFG_DEV_MDLID,
                                                      KEY_CFG_DEV_DEV_TYPE);
            tagPROP_ADDR_BF device = PA_NONE;
            if (!bridge.addDevice(device, deviceType))
                return false;
            dynamic_cast<IDevice&>(*root.findNode(device)).load(*deviceElement);
            addresses[storedAddress(*deviceElement, KEY_DEV_PROP_ADDR)] = device;
            std::vector<INode*> channelElements;
            deviceElement->getNodes(KEY_DEV_CHANNEL, channelElements);
            const std::vector<tagPROP_ADDR_BF> channels = channelsOfDevice(root, device);
            for (size_t i = 0; i < channelElements.size() && i < channels.size(); ++i)
                addresses[storedAddress(*channelElements[i], KEY_CH_PROP_ADDR)] = channels[i];
        }
    }
    const CGroup::AddressTranslator translate = [&addresses](tagPROP_ADDR_BF stored) {
        const auto found = addresses.find(stored);
        return found == addresses.end() ? PA_NONE : found->second;
    };
    const std::pair<const CSTLString*, bool (CRoot::*)(tagPROP_ADDR_BF&)> kinds[] = {
        {&KEY_ELEM_GROUP, &CRoot::createOutputGroup},
        {&KEY_ELEM_PWR_GROUP, &CRoot::createPwrGroup},
    };
    for (const auto& [key, create] : kinds) {
        std::vector<INode*> groupElements;
        content->getNodes(*key, groupElements);
        for (INode* groupElement : groupElements) {
            tagPROP_ADDR_BF address = PA_NONE;
            if (!(root.*create)(address))
                return false;
            auto& group = dynamic_cast<CGroup&>(*root.findNode(address));
            group.load(*groupElement);
            if (!group.loadMembers(*groupElement, translate))
                return false;
        }
    }
    return true;
}

} // namespace modeltest
