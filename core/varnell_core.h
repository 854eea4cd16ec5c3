#pragma once

namespace varnell_core {

// The program's version text: the one constant that recordings and the application's
// information name.
const char* version();

}  // namespace varnell_core
