// Dashboard import and export.
import type { Table } from "../../table";

export default (): Table => ({
  "doc.export": "Export dashboard",
  "doc.import": "Import dashboard",
  "doc.imported": "Dashboard imported",
  "doc.importInvalid": "This file is not a valid dashboard.",
  "doc.saved": "Dashboard saved",
});
