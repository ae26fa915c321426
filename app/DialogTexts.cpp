/*
 * Fills printf-style formats into strings of whatever length they need, and puts string-table
 * texts on a dialog.
 */
#include "app/DialogTexts.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "res/Strings.h"
#include "ui/platform/CDialog.h"

std::string formatString(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list copy;
    // Measuring uses up the list it is given, so it gets a copy and args stays fresh for the real
    // formatting.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        // One extra for the terminating null: "abc" measures 3, needs 4, and 3 are kept.
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, args);
        text.assign(buffer.data(), static_cast<size_t>(length));
    }
    va_end(args);
    return text;
}

void applyCaptionAndText(ui::CDialog& dialog, int captionId, int textId)
{
    if (captionId != 0) dialog.setWindowTitle(QString::fromStdString(res::loadString(static_cast<unsigned>(captionId))));
    if (textId != 0)
        dialog.controls().setItemText(res::IDC_DESCRIPTION, QString::fromStdString(res::loadString(static_cast<unsigned>(textId))));
}
