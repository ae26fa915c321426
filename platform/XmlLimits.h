#pragma once
// How large a configuration file may be, in bytes and in attributes, and the budget that holds a
// reading to it. Every file the program writes must open again, so the limits follow from the
// largest configuration the network model can hold, not from a typical one; what lies beyond
// them is refused before it takes memory.
//
// The bytes alone do not bound what a text costs: a record of 40 bytes stands for each
// attribute, which takes as little as five bytes of text, so a text of attributes only would
// take eight times its length. Attributes are therefore counted the way the file's structure
// allows them: a few dozen per element, except the member lists of groups, of which there are
// few, each at most every channel long.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The largest configuration the network model can hold; tests of the document layer hold the
// model to these figures.
struct XmlLargestConfiguration {
    static constexpr std::size_t kBridges = 63;
    static constexpr std::size_t kDevicesPerBridge = 60;
    static constexpr std::size_t kChannelsPerDevice = 8;  // the eight-channel amplifiers
    static constexpr std::size_t kGroupsOfEachKind = 126;  // output groups, and power groups
    static constexpr std::size_t kDevices = kBridges * kDevicesPerBridge;
    static constexpr std::size_t kChannels = kDevices * kChannelsPerDevice;

    // Attributes as the nodes write them, at most: a bridge, an amplifier with its switch set (the
    // eight-channel amplifier's is the longest) and its channels, a group and a power group
    // without their member lists, the facade's element (its roles, a group and a power group per
    // bridge) and the document element (version and checksum).
    static constexpr std::size_t kBridgeAttributes = 7;
    static constexpr std::size_t kAmplifierAttributes = 6;
    static constexpr std::size_t kSwitchSetAttributes = 33;
    static constexpr std::size_t kChannelAttributes = 5;
    static constexpr std::size_t kDeviceAttributes =
        kAmplifierAttributes + kSwitchSetAttributes + kChannelsPerDevice * kChannelAttributes;
    static constexpr std::size_t kGroupAttributes = 4;
    static constexpr std::size_t kPwrGroupAttributes = 2;
    static constexpr std::size_t kFacadeAttributes = 4 + 2 * kBridges;
    static constexpr std::size_t kDocumentElementAttributes = 2;

    // The elements: frame, facade and network root, bridges, amplifiers with their switch sets,
    // channels, and the groups of both kinds with their member lists.
    static constexpr std::size_t kElements = 3 + kBridges + 2 * kDevices + kChannels + 4 * kGroupsOfEachKind;
    // The texts (labels and serial numbers) among the attributes.
    static constexpr std::size_t kTexts = 2 * kBridges + 2 * kDevices + kChannels + 2 * kGroupsOfEachKind;
};

struct XmlLimits {
    using Largest = XmlLargestConfiguration;

    // An element with more attributes than the facade's is a member list: a group's list of
    // every channel and its count is the longest, and there is one per group.
    static constexpr std::size_t kShortList = Largest::kFacadeAttributes;
    static constexpr std::size_t kAttributesPerElement = Largest::kChannels + 1;
    static constexpr std::size_t kLongLists = 2 * Largest::kGroupsOfEachKind;
    // Attributes of the elements that are no longer than kShortList, member lists included.
    static constexpr std::size_t kShortListAttributes =
        Largest::kBridges * Largest::kBridgeAttributes + Largest::kDevices * Largest::kDeviceAttributes +
        Largest::kGroupsOfEachKind * (Largest::kGroupAttributes + Largest::kPwrGroupAttributes + 2 * kShortList) +
        Largest::kFacadeAttributes + Largest::kDocumentElementAttributes;
    // Every attribute: the short elements', and every group holding every channel or amplifier.
    static constexpr std::size_t kAttributes =
        kShortListAttributes + Largest::kGroupsOfEachKind * (Largest::kChannels + 1 + Largest::kDevices + 1);

    // The bytes: every attribute that is no text at its longest (' CommunicationMode="-2147483648"'),
    // every element's tags at their longest, and room for the texts (labels as the operator
    // types them, escaped).
    static constexpr std::size_t kAttributeBytes = 32;
    static constexpr std::size_t kElementBytes = 40;
    static constexpr std::size_t kTextBytes = 1024;
    static constexpr std::size_t kFileBytes = kAttributes * kAttributeBytes + Largest::kElements * kElementBytes +
                                              Largest::kTexts * kTextBytes;
};

// Counts the attributes of a text element by element, in document order, against XmlLimits.
class XmlAttributeBudget {
public:
    // Takes the next element's attributes; false, with the refusal set, once they exceed a limit.
    bool admit(std::size_t attributes);
    // While an element's attributes are read: false, with the refusal set, once there are more
    // than any element may hold.
    bool withinElement(std::size_t attributes);
    // Why the text was refused; empty while it was not.
    const std::string& refusal() const { return m_refusal; }

private:
    std::size_t m_longLists = 0;
    std::size_t m_shortListAttributes = 0;
    std::size_t m_attributes = 0;
    std::string m_refusal;
};

// Counts the attributes of every start tag of a text that is not read as canonical text, before
// the general parser builds anything from it: the count of each element is at least what the
// parser would find (an "=" outside quotes, in a start tag), and comments, processing
// instructions, character data and declarations count nothing. The text is read in the code
// units of the encoding the parser will find in it (UTF-8 or Latin-1, UTF-16 or UTF-32 in either
// byte order), so that no character of another width hides markup from the count. The refusal,
// or empty.
std::string attributesBeyondLimits(std::string_view text);

}  // namespace platform
