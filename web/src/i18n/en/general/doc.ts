// Dashboard import and export.
import { family } from "../../table";

export default family("doc", {
  export: "Export dashboard",
  import: "Import dashboard",
  imported: "Dashboard imported",
  importInvalid: "This file is not a valid dashboard.",
  saved: "Dashboard saved",
});
