/*
 * Gives the Max calls one common handler signature, so that the rows can point at them. Each
 * function receives the services and the params and passes on just what its call takes. The state
 * arrives through MaxServices instead of the shell, which leaves the handlers independent of who
 * runs the rows.
 */
#include "app/native/dispatch/max_family.h"

#include "app/ears/max_handlers.h"
#include "app/lib/requests/native_row.h"
#include "json/json.h"

namespace varnell_app::native::dispatch {

namespace ears = varnell_app::ears;
namespace json = varnell_core::json;
using varnell_app::lib::requests::MaxServices;
using varnell_app::lib::requests::NativeRow;
using varnell_core::bridge::Marks;
using varnell_core::bridge::Pool;

namespace {

varnell_core::Result<json::Value> max_status(MaxServices& services, const json::Value&) {
  return ears::max_status(services.ears);
}

varnell_core::Result<json::Value> max_prepare(MaxServices& services, const json::Value&) {
  return ears::max_prepare(services.ears);
}

varnell_core::Result<json::Value> max_config(MaxServices& services, const json::Value& params) {
  return ears::max_config(services.ears, params);
}

// Besides the speech state this call takes the engine, which the other handlers here leave alone.
varnell_core::Result<json::Value> max_audio(MaxServices& services, const json::Value& params) {
  return ears::max_audio(services.ears, params, services.engine);
}

// Empty marks keep the defaults of Marks; max_audio alone asks for the blocking pool.
constexpr NativeRow kMaxRows[] = {
    {.name = "max_status", .marks = {}, .max = max_status},
    {.name = "max_prepare", .marks = {}, .max = max_prepare},
    {.name = "max_config", .marks = {}, .max = max_config},
    {.name = "max_audio", .marks = {.pool = Pool::Blocking}, .max = max_audio},
};

}  // namespace

std::span<const NativeRow> max_requests() { return kMaxRows; }

}  // namespace varnell_app::native::dispatch
