#pragma once
// The generated skins of the build tree: the last place the program looks for its skin, so that
// it starts from the build folder as it is. The build writes its value.

namespace app {

extern const char* const kBuildSkinsFolder;

} // namespace app
