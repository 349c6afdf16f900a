// mum_ops.cpp - the user-manager operation pointers and their stand-ins.
//
// Until a plug-in is bound, and again after it is released, each pointer
// refers to a stand-in that touches none of its arguments and fails with
// kMUMNotLoaded: callers such as the file layer or the settings load then
// report a plain failure instead of jumping through null or into an
// unloaded object.
#include "users/mum_ops.h"

namespace vex::users {
namespace {

// NotLoaded - stand-in for every operation while no plug-in is bound
template <typename... Args>
int NotLoaded(Args...) {
  return kMUMNotLoaded;
}

}  // namespace
}  // namespace vex::users

using vex::users::NotLoaded;

extern "C" {

#define VEX_DEFINE_POINTER(Pointer, Export) VEX_API decltype(Pointer) Pointer = NotLoaded;
VEX_MUM_OPERATIONS(VEX_DEFINE_POINTER)
#undef VEX_DEFINE_POINTER

}  // extern "C"

namespace vex::users {

#define VEX_OPERATION_ENTRY(Pointer, Export)                                                 \
  {Export, [](FARPROC function) { Pointer = reinterpret_cast<decltype(Pointer)>(function); }, \
   [] { Pointer = NotLoaded; }, [] { return Pointer == static_cast<decltype(Pointer)>(NotLoaded); }},
const MUMOperation kMUMOperations[kMUMOperationCount] = {VEX_MUM_OPERATIONS(VEX_OPERATION_ENTRY)};
#undef VEX_OPERATION_ENTRY

#define VEX_COUNT_OPERATION(Pointer, Export) +1
static_assert(0 VEX_MUM_OPERATIONS(VEX_COUNT_OPERATION) == kMUMOperationCount,
              "every operation of the table has its entry");
#undef VEX_COUNT_OPERATION

// ResetMUMOperations - every pointer back on its stand-in
void ResetMUMOperations() {
  for (const MUMOperation &operation : kMUMOperations) operation.reset();
}

}  // namespace vex::users
