// Janelas separadas.
import type { Table } from "../../table";

export default (): Table => ({
  "pane.detach": "Abrir esta página em uma janela própria",
});
