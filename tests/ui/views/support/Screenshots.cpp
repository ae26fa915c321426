#include "tests/ui/views/support/Screenshots.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include <QImage>
#include <QString>

namespace viewtest {

void saveScreenshot(const QImage& picture, const char* name)
{
    if (const char* folder = std::getenv("VOLMARA_SCREENSHOTS")) {
        EXPECT_TRUE(picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string())));
    }
}

} // namespace viewtest
