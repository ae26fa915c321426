#pragma once
// The skin's vocabulary: the bitmap keys (pictures, text areas and label fonts) and the colour
// keys a descriptor may name, each with the id by which widgets ask the pools. Generated from
// SkinKeys.tsv, which also drives the LightBlue generator.
#include <cstddef>
#include <span>
#include <string_view>

namespace ui {

struct SkinKey {
    int id;
    std::string_view key;
    std::string_view family;  // the screen element the key skins ("ChStrip", "P1", "Sign", ...)
};

// A skin is accepted only when it gives every key of both tables exactly once.
inline constexpr std::size_t kBitmapKeyCount = 2024;
inline constexpr std::size_t kColourKeyCount = 19;

// In id order.
std::span<const SkinKey> bitmapKeys();
std::span<const SkinKey> colourKeys();

// The key of that name in the table, compared without regard to case; null when none.
const SkinKey* findKey(std::span<const SkinKey> table, std::string_view name);
// The key of that id in the table; null when none.
const SkinKey* findKeyById(std::span<const SkinKey> table, int id);

} // namespace ui
