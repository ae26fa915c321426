#pragma once
// The generated LightBlue skin in the program's bitmap pool, loaded once per test program: for
// the test folders that build the skin.
#include "tests/ui/support/BuildFolders.h"
#include "ui/toolkit/CBitmapPool.h"

namespace uitest {

// False when the pool refused the skin.
inline bool loadLightBlue()
{
    static const bool loaded = [] {
        ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
        return ui::getBitmapPool()->loadSkin("LightBlue");
    }();
    return loaded;
}

} // namespace uitest
