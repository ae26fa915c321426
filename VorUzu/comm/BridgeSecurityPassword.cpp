/*
 * Stores and loads the password as a version, a length byte and the characters. Reading checks
 * everything in a local buffer and assigns last, so a refused read keeps the old password.
 */
#include "VorUzu/comm/BridgeSecurityPassword.h"

#include "VorUzu/comm/ArchiveTransfer.h"

#include <cstring>

bool CBridgeSecurityPassword::serialize(IArchive& archive)
{
    if (!transferVersion(archive, VERSION))
        return false;
    if (archive.isStoring()) {
        // The length fits one byte because setPassword and the read both stop at 10.
        const auto length = static_cast<uint8_t>(m_password.size());
        return (archive << length) == IArchive::AR_OK
            && (length == 0 || archive.write(m_password.c_str(), 1, length) == IArchive::AR_OK);
    }
    uint8_t length = 0;
    if ((archive >> length) != IArchive::AR_OK || length > MAX_LENGTH)
        return false;
    // The extra zeroed byte ends the text even at full length.
    char text[MAX_LENGTH + 1] = {};
    if (length > 0 && archive.read(text, 1, length) != IArchive::AR_OK)
        return false;
    // An inner NUL would make assign keep fewer characters than the length announced.
    if (std::memchr(text, '\0', length) != nullptr)
        return false;
    m_password.assign(text);
    return true;
}

bool CBridgeSecurityPassword::setPassword(const char* text)
{
    if (text == nullptr || std::strlen(text) > MAX_LENGTH)
        return false;
    m_password.assign(text);
    return true;
}
