// Linked into the test programs of a sanitized build only.
//
// The accelerator unloads the OpenCL runtime when it is released. The leak
// check at exit would then meet the runtime's allocations that its globals
// still held, from an unloaded, unnamed library that no suppression can
// name. One more reference, never dropped, keeps the runtime loaded until
// exit, so its globals still hold them and whatever it does leak carries its
// library's name (lsan-suppressions.txt).

#include <dlfcn.h>

namespace {

[[maybe_unused]] void* const opencl_runtime = dlopen("libOpenCL.so.1", RTLD_NOW | RTLD_LOCAL);

}  // namespace
