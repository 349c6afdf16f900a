// simd.h - which vector instructions the fast paths may use.
//
// The Base64 coders, the line reader and the wildcard matcher each keep a
// scalar form beside their vector forms; every call asks simd_level() which
// one to take.  The level is the best the processor offers (SSE2 is always
// there on x86_64, AVX2 is looked up at run time) unless the environment
// variable VEX_SCALAR is set to a value other than "0", which forces the
// scalar forms so that tests and CI can run both.
#pragma once

#include <atomic>

namespace vex::text {

enum class SimdLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The level in force, -1 until first asked for.  Read on every call of a
// fast path, so the common case is one relaxed load, inline.
extern std::atomic<int> simd_level_in_force;

// The environment's choice, stored in simd_level_in_force.
SimdLevel settle_simd_level();

// The level in force: the environment's choice on first use, or the last
// force_simd_level.
inline SimdLevel simd_level() {
  const int level = simd_level_in_force.load(std::memory_order_relaxed);
  return level >= 0 ? static_cast<SimdLevel>(level) : settle_simd_level();
}

// The best level this processor supports.
SimdLevel supported_simd_level();

// Use level (clamped to what the processor supports) from now on; for the
// differential tests and fuzz targets, which run each path over one input.
// Returns the level now in force.
SimdLevel force_simd_level(SimdLevel level);

}  // namespace vex::text
