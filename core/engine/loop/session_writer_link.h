#pragma once

// The engine's end of the session writer's channel (engine/writer/writer_link.h).

#include "engine/writer/writer_link.h"

namespace varnell_core::engine::loop {

using writer::SessionWriterLink;

}  // namespace varnell_core::engine::loop
