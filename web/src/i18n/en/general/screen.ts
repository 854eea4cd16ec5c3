// Dashboard screens.
import { family } from "../../table";

export default family("screen", {
  clear: "Clear screen",
  clone: "Clone layout to…",
  "default.0": "Race",
  "default.1": "Qualifying",
  "default.2": "Engineering",
  "default.3": "Strategy",
  "default.4": "Game overlay",
  "default.5": "Stream overlay",
  export: "Export screen",
  import: "Import screen",
  rename: "Rename screen",
  restore: "Restore template",
});
