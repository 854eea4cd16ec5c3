// A dica quando não há volta de referência.
import type { Table } from "../../table";

export default (): Table => ({
  "noReference": "Ainda sem volta de referência: complete uma volta válida.",
});
