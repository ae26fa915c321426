#pragma once
// Paths of the build the user-interface tests and benchmarks run from; the build writes their
// values (volmara_test_build_folders).

namespace uitest {

extern const char* const kSkinsFolder;      // the generated skins, LightBlue among them
extern const char* const kFontConfig;       // the project's fontconfig file
extern const char* const kScreenshotFolder; // where the dialogs' pictures land

} // namespace uitest
