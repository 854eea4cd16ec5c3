// Pane windows.
import type { Table } from "../../table";

export default (): Table => ({
  "pane.detach": "Open this page in its own window",
});
