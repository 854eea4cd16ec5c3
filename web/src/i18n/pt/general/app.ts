// O nome do produto.
import type { Table } from "../../table";

export default (): Table => ({
  "app.name": "Varnell",
});
