/*
 * Describes the payloads of the shell's events as constant tables and hands them out as one
 * ShapeBook. The field tables feed the object table, and the event table points into that by name
 * through named_shape, so a name must be spelt alike in both places. Only the phase texts are
 * gathered at run time, on the first call.
 */
#include "app/events/shell_event_shapes.h"

#include <array>
#include <string_view>

#include "app/updater/updater_status.h"

namespace varnell_app::events {
namespace {

namespace json = varnell_core::json;
using json::boolean_shape;
using json::integer_shape;
using json::named_shape;
using json::ShapeField;
using json::string_shape;
using json::unknown_shape;

// updater::updater_status_value
constexpr ShapeField kAvailableUpdate[] = {{"version", string_shape()},
                                           {"notes", string_shape().or_null()}};
constexpr ShapeField kUpdateError[] = {{"code", string_shape()}, {"detail", string_shape()}};
// UpdatePhase is the enum built in shell_event_shapes, while AvailableUpdate and UpdateError are
// entries of kObjects.
constexpr ShapeField kUpdaterStatus[] = {
    {"phase", named_shape("UpdatePhase")},
    {"currentVersion", string_shape()},
    {"available", named_shape("AvailableUpdate").or_null()},
    {"downloadedBytes", integer_shape()},
    {"totalBytes", integer_shape().or_null()},
    {"blocker", string_shape().or_null()},
    {"unsupportedReason", string_shape().or_null()},
    {"error", named_shape("UpdateError").or_null()},
    {"restartRequired", boolean_shape()},
};

// close.cpp flush_text, data_operation.cpp request_flush
constexpr ShapeField kFlushRequest[] = {{"requestId", integer_shape()},
                                        {"pane", boolean_shape(), true}};

// router.cpp synced_event_text: `game` and `origin` are the saving request's own params.
constexpr ShapeField kSynced[] = {
    {"what", string_shape()}, {"game", unknown_shape()}, {"origin", unknown_shape()}};

constexpr json::ObjectShape kObjects[] = {
    {"AvailableUpdate", kAvailableUpdate},
    {"UpdateError", kUpdateError},
    {"UpdaterStatus", kUpdaterStatus},
    {"FlushRequest",
     kFlushRequest,
     {},
     "A closing window's or a data operation's request to save; answered by `flushed`."},
    {"Synced", kSynced, {}, "Another window saved a document or the settings."},
};

// The first three events point to entries of kObjects and are described field by field. The others
// stay unknown_shape, so a change in what they carry needs no change here.
constexpr json::EventShape kEvents[] = {
    {"update", named_shape("UpdaterStatus")},
    {"flush", named_shape("FlushRequest")},
    {"synced", named_shape("Synced")},
    {"overlay", unknown_shape(), "Passed on to the overlay page as it came."},
    {"remote", unknown_shape(), "Passed on to the remote pages as it came."},
    {"driverState", unknown_shape(), "Passed on to the remote pages as it came."},
    {"engineerMessage", unknown_shape(), "Passed on to the remote pages as it came."},
    {"engineerScreen", unknown_shape(), "Passed on to the remote pages as it came."},
    {"remoteDocument", unknown_shape(), "Passed on to the remote pages as it came."},
};

}  // namespace

// The statics are built once, in this order, since enums refers to phases and book to enums. Later
// calls return the same object.
const json::ShapeBook& shell_event_shapes() {
  // The phases as updater::phase_name writes them, in UpdatePhase order.
  static const std::array<std::string_view, 9> phases = [] {
    // The index is the phase's numeric value, 0 to 8, so the size 9 has to follow UpdatePhase: a
    // tenth phase would be missing from the enum shape. The views own no text, so they rely on
    // phase_name returning text that outlives them.
    std::array<std::string_view, 9> texts{};
    for (std::size_t i = 0; i < texts.size(); ++i)
      texts[i] = updater::phase_name(static_cast<updater::UpdatePhase>(i));
    return texts;
  }();
  static const std::array<json::EnumShape, 1> enums = {{{"UpdatePhase", phases}}};
  static const json::ShapeBook book{kObjects, enums, {}, kEvents};
  return book;
}

}  // namespace varnell_app::events
