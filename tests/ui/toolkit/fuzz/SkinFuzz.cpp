// Skin archives are outside input: the first byte chooses what the rest is fed to — a whole
// skin archive loaded into a pool (zip reader, descriptor, BMP members), one BMP member, or
// one descriptor text. Every input must be refused or accepted without a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/toolkit/BmpDecoder.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/SkinDescriptor.h"

namespace {

class AcceptingStore : public ui::ISkinStore {
public:
    bool storeBitmap(int, std::string_view, int, int) override { return true; }
    bool storeCoordinates(int, const ui::Rect&) override { return true; }
    bool storeFont(int, const ui::SkinFontInfo&) override { return true; }
    bool storeColour(int, ui::COLORREF) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        ui::CBitmapPool pool;
        pool.loadSkinArchive(std::vector<uint8_t>(rest.begin(), rest.end()), "Skin");
        break;
    }
    case 1: {
        ui::BmpImage image;
        std::string error;
        ui::decodeBmp(rest, image, error);
        break;
    }
    default: {
        AcceptingStore store;
        ui::parseDescriptor(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()), store);
        break;
    }
    }
    return 0;
}
