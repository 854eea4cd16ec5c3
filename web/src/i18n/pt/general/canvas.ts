// A tela do painel.
import type { Table } from "../../table";

export default (): Table => ({
  "canvas.custom": "Personalizado",
});
