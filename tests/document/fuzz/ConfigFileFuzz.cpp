// Arbitrary bytes as a configuration file: the loader answers with a load result and never
// crashes, hangs or leaks; a verified file reads through every getter with nothing worse than
// the program's own exception; and whatever the DOM parses, its canonical text parses back to
// the same text (else a file the program wrote could fail its own checksum).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "document/XMLDocument.h"

namespace {

const char* const kElements[] = {"VorUzuFacade", "root", "bridge", "device", "dips", "channel",
                                 "group", "memberChannels", "pwrGroup", "memberDevices"};
const char* const kAttributes[] = {"version", "strName", "PLFID", "MDLID", "devType", "subnetID", "propAddr",
                                   "mute", "solo", "power", "nMemberChannels", "propAddr0", "allGrpAddr"};

void readAll(INode& node)
{
    for (const char* name : kAttributes) {
        try {
            uint32_t number;
            bool flag;
            CSTLString text;
            node.getUInt32(name, number, 0);
            node.getBool(name, flag, false);
            node.getString(name, text, "");
        } catch (const CXMLDocument::CXMLOperationFailureException&) {
            // a malformed value: refused, as it should be
        }
    }
    node.getVersion();
    std::vector<INode*> children;
    for (const char* name : kElements) {
        node.getNodes(name, children);
        for (INode* child : std::vector<INode*>(children))
            readAll(*child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto bytes = std::as_bytes(std::span(data, size));
    CXMLDocument doc(5);
    const int result = doc.loadBytes(bytes);
    if (result < CXMLDocument::LOAD_VERIFIED || result > CXMLDocument::LOAD_BAD_CHECKSUM)
        std::abort();
    readAll(doc);

    platform::XmlDocument dom;
    if (dom.parse(bytes)) {
        const std::string text = dom.canonicalText();
        platform::XmlDocument again;
        if (!again.parse(std::as_bytes(std::span(text.data(), text.size()))) || again.canonicalText() != text)
            std::abort();
    }
    return 0;
}
