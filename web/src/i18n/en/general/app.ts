// The product name.
import type { Table } from "../../table";

export default (): Table => ({
  "app.name": "Varnell",
});
