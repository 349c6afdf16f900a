// simd.cpp - the run-time choice between the scalar and vector fast paths.
#include "text/simd.h"

#include <cstdlib>
#include <cstring>

namespace vex::text {
namespace {

// level_from_environment - the processor's best level unless VEX_SCALAR asks
// for the scalar forms.
SimdLevel level_from_environment() {
  const char* scalar = std::getenv("VEX_SCALAR");
  if (scalar != nullptr && *scalar != '\0' && std::strcmp(scalar, "0") != 0) return SimdLevel::kScalar;
  return supported_simd_level();
}

}  // namespace

std::atomic<int> simd_level_in_force{-1};

// settle_simd_level - the first call's choice; racing first calls agree.
SimdLevel settle_simd_level() {
  const SimdLevel level = level_from_environment();
  int unset = -1;
  simd_level_in_force.compare_exchange_strong(unset, static_cast<int>(level), std::memory_order_relaxed);
  return static_cast<SimdLevel>(simd_level_in_force.load(std::memory_order_relaxed));
}

// supported_simd_level - AVX2 where the processor has it, else SSE2.
SimdLevel supported_simd_level() {
  static const SimdLevel best = __builtin_cpu_supports("avx2") ? SimdLevel::kAvx2 : SimdLevel::kSse2;
  return best;
}

// force_simd_level - set the level, never above what the processor runs.
SimdLevel force_simd_level(SimdLevel level) {
  if (static_cast<int>(level) > static_cast<int>(supported_simd_level())) level = supported_simd_level();
  simd_level_in_force.store(static_cast<int>(level), std::memory_order_relaxed);
  return level;
}

}  // namespace vex::text
