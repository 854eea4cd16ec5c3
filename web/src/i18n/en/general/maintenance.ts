// The maintenance notice.
import type { Table } from "../../table";

export default (): Table => ({
  "maintenance.hint": "Wait for the operation to finish. Your windows will reload if data is restored.",
  "maintenance.title": "Updating local data",
});
