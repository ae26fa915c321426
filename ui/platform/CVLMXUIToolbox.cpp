/*
 * Builds the message for a failed subnet connection and forwards message posting and name
 * comparison to the functions that do the work. The message is put together from resource texts: a
 * formatted heading, then the reason chosen by the result code.
 */
#include "ui/platform/CVLMXUIToolbox.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "document/NaturalCompare.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"

namespace {

// Codes 6 to 14 have a text of their own; any other value, zero and negatives included, gets the
// undefined error.
std::string_view connectFailureReason(int resultCode)
{
    switch (resultCode) {
    case 6: return res::stringOf<res::IDS_LOST_CONNECTION_BRIDGE>();
    case 7: return res::stringOf<res::IDS_ALREADY_CONNECTED>();
    case 8: return res::stringOf<res::IDS_SECURE_CONNECTION_DISABLED>();
    case 9: return res::stringOf<res::IDS_INCORRECT_AUTHENTICATION_PASSWORD>();
    case 10: return res::stringOf<res::IDS_COULD_NOT_ALLOCATE_PORT>();
    case 11: return res::stringOf<res::IDS_FAILED_ADD_SUBNET_CONFIGURATION>();
    case 12: return res::stringOf<res::IDS_VERSIONS_NOT_COMPATIBLE>();
    case 13: return res::stringOf<res::IDS_SYNCHRONIZATION_FAILED>();
    case 14: return res::stringOf<res::IDS_FAILED_UPLOAD_DEVICES>();
    default: return res::stringOf<res::IDS_UNDEFINED_ERROR>();
    }
}

} // namespace

void CVLMXUIToolbox::formatConnectError(IString& text, unsigned subnet, const char* where, int resultCode)
{
    // The table's text, spelled out here so that the compiler checks the arguments against it.
    static constexpr char kHeading[] = "Error connecting to subnet # %d (%s): ";
    static_assert(res::stringOf<res::IDS_ERROR_CONNECTING_SUBNET>() == kHeading);
    const int subnetNumber = static_cast<int>(subnet);
    // Null must not reach the %s of the format.
    const char* place = where ? where : "";
    // The first snprintf only measures: it returns the length without the terminator. The second
    // gets size() + 1, so its terminator lands on the one the string already holds.
    std::string heading(static_cast<std::size_t>(std::snprintf(nullptr, 0, kHeading, subnetNumber, place)), '\0');
    std::snprintf(heading.data(), heading.size() + 1, kHeading, subnetNumber, place);
    text.append(heading.c_str());
    // A string_view promises no terminating zero, so a std::string copy supplies it for append.
    text.append(std::string(connectFailureReason(resultCode)).c_str());
    text.append("\n");
}

int CVLMXUIToolbox::postMessageOnce(ui::WndHandle window, unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    return ui::postMessageOnce(window, message, wParam, lParam);
}

int CVLMXUIToolbox::cmpFn(const char* a, const char* b) { return naturalCompare(a, b); }
