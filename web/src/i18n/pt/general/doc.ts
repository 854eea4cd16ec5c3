// Importar e exportar painéis.
import type { Table } from "../../table";

export default (): Table => ({
  "doc.export": "Exportar painel",
  "doc.import": "Importar painel",
  "doc.imported": "Painel importado",
  "doc.importInvalid": "Este arquivo não é um painel válido.",
  "doc.saved": "Painel salvo",
});
