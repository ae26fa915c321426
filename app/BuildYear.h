#pragma once
// The year the program was built in ("2026"), for the maker's notice. The build writes its value.

namespace app {

extern const char* const kBuildYear;

} // namespace app
