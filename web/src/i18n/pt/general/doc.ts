// Importar e exportar painéis.
import { family } from "../../table";

export default family("doc", {
  export: "Exportar painel",
  import: "Importar painel",
  imported: "Painel importado",
  importInvalid: "Este arquivo não é um painel válido.",
  saved: "Painel salvo",
});
