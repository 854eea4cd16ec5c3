// Relatos de problema.
import type { Table } from "../../table";

export default (): Table => ({
  "bugReport.error": "Relatar este erro",
  "bugReport.failed": "Não foi possível abrir o navegador. Tente de novo.",
  "bugReport.hint": "Abre o formulário do site para revisar e enviar um relato",
  "bugReport.id": "ID do erro: {id}",
  "bugReport.label": "Relatar um problema",
  "bugReport.opening": "Abrindo o formulário…",
});
