// The dashboard canvas.
import type { Table } from "../../table";

export default (): Table => ({
  "canvas.custom": "Custom",
});
