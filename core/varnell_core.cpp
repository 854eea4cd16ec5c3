// The core library's own translation unit; every module is linked in through CMake.
namespace varnell_core {
const char* version() { return "0.1.0"; }
}  // namespace varnell_core
