#pragma once
// The views' pictures kept for the documentation: with VOLMARA_SCREENSHOTS set to a folder, a
// picture is saved there under its name; without it nothing is written.
class QImage;

namespace viewtest {

void saveScreenshot(const QImage& picture, const char* name);

} // namespace viewtest
