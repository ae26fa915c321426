/*
 * Measures the text again after each dropped character, margin included, and stops at two
 * characters even if the result is still too wide.
 */
#include "ui/toolkit/CustomListText.h"

#include "ui/platform/Dc.h"

namespace ui {

QString fitListText(const Dc& dc, const QString& text, int width, int margin)
{
    if (dc.getTextExtent(text).width() + margin <= width)
        return text;
    static const QString ellipsis = QStringLiteral("...");
    QString shortened = text;
    while (shortened.size() > 2 && dc.getTextExtent(shortened + ellipsis).width() + margin > width)
        shortened.chop(1);
    return shortened + ellipsis;
}

} // namespace ui
