// Arbitrary attribute texts in an output group's element and its member list, loaded as the
// configuration loader does into a small tree (two devices of two channels): a value that is
// not a number or boolean is refused with the document's exception; anything else gives
// members that are channels of the tree, each once, each holding exactly the group's mute and
// solo, and deleting the group gives every channel its state back.
//
// Input: the attribute values one after the other, each ended by a 0 byte, for the keys below
// in turn; a value starting with 0x01 leaves its attribute out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VorUzu/model/OutputGroup.h"
#include "VorUzu/model/Root.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/FuzzAttributes.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace {

const char* const kGroupKeys[] = {"mute", "solo", "strName"};
const char* const kListKeys[] = {"nMemberChannels", "propAddr0", "propAddr1", "propAddr2",
                                 "propAddr3", "propAddr4", "propAddr5"};

bool channelState(CRoot& root, tagPROP_ADDR_BF channel, int& groupMute, bool& groupSolo)
{
    return root.getPropertyByAddr(makePA(channel, I_MUTE_GRP_SUM), groupMute) &&
           root.getPropertyByAddr(makePA(channel, I_SOLO_GRP), groupSolo);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static modeltest::CTestServices services;
    const uint8_t* end = data + size;
    CXMLDocument document(5);
    INode& groupNode = *document.addNode("group");
    modeltest::fillAttributes(groupNode, kGroupKeys, data, end);
    modeltest::fillAttributes(*groupNode.addNode("memberChannels"), kListKeys, data, end);

    CRoot root;
    tagPROP_ADDR_BF bridge = PA_NONE;
    if (!root.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, 1))
        std::abort();
    CSTLVector<tagPROP_ADDR_BF> channels;
    auto* bridgeNode = dynamic_cast<IBridge*>(root.findNode(bridge));
    for (int i = 0; i < 2; ++i) {
        tagPROP_ADDR_BF device = PA_NONE;
        CSTLVector<tagPROP_ADDR_BF> own;
        if (!bridgeNode->addDevice(device, DEVICE_TYPE_NS::E_P38_VT_8500) || !root.getChannels(own, device))
            std::abort();
        for (int32_t c = 0; c < own.size(); ++c)
            channels.push_back(own[c]);
    }
    tagPROP_ADDR_BF address = PA_NONE;
    if (!root.createOutputGroup(address))
        std::abort();
    auto& group = dynamic_cast<COutputGroup&>(*root.findNode(address));
    try {
        group.load(groupNode);
        if (!group.loadMembers(groupNode, [](tagPROP_ADDR_BF stored) { return stored; }))
            std::abort();
    } catch (const CXMLDocument::CXMLOperationFailureException&) {
        return 0;
    }

    bool mute = false;
    bool solo = false;
    root.getPropertyByAddr(makePA(address, I_MUTE_GRP_IND), mute);
    root.getPropertyByAddr(makePA(address, I_SOLO_GRP_IND), solo);
    CSTLVector<tagPROP_ADDR_BF> members;
    group.getMembers(members);
    if (members.size() > channels.size())
        std::abort();
    for (int32_t c = 0; c < channels.size(); ++c) {
        bool member = false;
        for (int32_t m = 0; m < members.size(); ++m)
            member = member || members[m] == channels[c];
        int groupMute = -1;
        bool groupSolo = false;
        if (!channelState(root, channels[c], groupMute, groupSolo) || groupMute != (member && mute ? 1 : 0) ||
            groupSolo != (member && solo))
            std::abort();
    }
    if (!root.deleteNode(address))
        std::abort();
    bool soloActive = true;
    root.getPropertyByAddr(makePA(PA_ROOT, I_SOLO_ACTIVE), soloActive);
    if (soloActive)
        std::abort();
    for (int32_t c = 0; c < channels.size(); ++c) {
        int groupMute = -1;
        bool groupSolo = true;
        if (!channelState(root, channels[c], groupMute, groupSolo) || groupMute != 0 || groupSolo)
            std::abort();
    }
    return 0;
}
