#pragma once

#include <cstdint>

#include "model/models.h"

// Code compiled once for all three models (kmrtool's commands that do not depend on the model)
// must not read the constants below.
#ifdef KMR_MODEL_FREE
#error "model/variant.h in code that is built once for all models"
#endif

// The product variant is fixed when the system is built: 1 test tower, 2 S variant, any other
// value the standard variant. Every variant decision reads the constants below.
#ifndef KMR_PRODUCT_VARIANT
#define KMR_PRODUCT_VARIANT 2
#endif

inline constexpr int ProductVariant = KMR_PRODUCT_VARIANT;

inline constexpr bool IsTestTower = ProductVariant == 1;
inline constexpr bool IsSVariant = ProductVariant == 2;

// The model this build's editor serves: its names, file type, magics and tracks.
inline constexpr const ModelInfo& Variant = ModelOfVariant(ProductVariant);

// Tracks a program has at start-up.
inline constexpr uint16_t DefaultTrackCount = Variant.trackCount;
