// Dashboard screens.
import type { Table } from "../../table";

export default (): Table => ({
  "screen.clear": "Clear screen",
  "screen.clone": "Clone layout to…",
  "screen.default.0": "Race",
  "screen.default.1": "Qualifying",
  "screen.default.2": "Engineering",
  "screen.default.3": "Strategy",
  "screen.default.4": "Game overlay",
  "screen.default.5": "Stream overlay",
  "screen.export": "Export screen",
  "screen.import": "Import screen",
  "screen.rename": "Rename screen",
  "screen.restore": "Restore template",
});
