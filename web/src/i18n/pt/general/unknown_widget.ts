// Um widget de um tipo que esta versão não conhece.
import type { Table } from "../../table";

export default (): Table => ({
  "unknownWidget": "Widget desconhecido ({type})",
});
