// The core library's own translation unit; every module is linked in through CMake.
#include "varnell_core.h"
