// Estados vazios.
import type { Table } from "../../table";

export default (): Table => ({
  "empty.connect": "Conectar o jogo",
  "empty.toDashboard": "Abrir o painel",
});
