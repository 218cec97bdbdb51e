#pragma once

#include <cstdint>
#include <string_view>

// The product variant is fixed when the system is built: 1 test tower, 2 S variant, any other
// value the standard variant. Every variant decision reads the constants below.
#ifndef KMR_PRODUCT_VARIANT
#define KMR_PRODUCT_VARIANT 2
#endif

inline constexpr int ProductVariant = KMR_PRODUCT_VARIANT;

inline constexpr bool IsTestTower = ProductVariant == 1;
inline constexpr bool IsSVariant = ProductVariant == 2;

struct VariantTexts {
    std::string_view programName;       // window title and executable
    std::string_view magic;             // written into the file header
    std::string_view secondMagic;       // also accepted on load (empty: none)
    std::string_view fileFilter;        // "|" separated description and pattern pairs
    std::string_view defaultExtension;  // without the dot
};

inline constexpr VariantTexts Variant =
    IsTestTower ? VariantTexts{"DUZERE", "DUZERE1", "", "DUZERE Prüfturm (*.KMT)|*.KMT|", "KMT"}
    : IsSVariant
        ? VariantTexts{"ZADAREZ", "RARIZEZ", "", "RARIZEZ KMr-PCS (*.KMZ)|*.KMZ|", "KMZ"}
        : VariantTexts{"ZOVAVA", "HLVNKMR1", "ZUVIDA1", "ZOVAVA KMr-PC (*.KMR)|*.KMR|", "KMR"};

// Tracks a program has at start-up.
inline constexpr uint16_t DefaultTrackCount = IsSVariant ? 8 : 16;
