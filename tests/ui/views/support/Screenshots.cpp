/*
 * Writes a picture to disk on request, letting the name's suffix choose the image format and
 * reporting a failed save through SUPPORT_EXPECT.
 */
#include "tests/ui/views/support/Screenshots.h"

#include <cstdlib>
#include <filesystem>

#include "tests/platform/support/Failures.h"

#include <QImage>
#include <QString>

namespace viewtest {

void saveScreenshot(const QImage& picture, const char* name)
{
    if (const char* folder = std::getenv("VOLMARA_SCREENSHOTS")) {
        SUPPORT_EXPECT(picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string())));
    }
}

} // namespace viewtest
