// Exportação de voltas.
import type { Table } from "../../table";

export default (): Table => ({
  "export.allCsv": "Exportar voltas (CSV)",
  "export.failed": "Não foi possível exportar: {error}",
  "export.hint": "O CSV abre em planilhas; os arquivos MoTeC abrem no MoTeC i2.",
  "export.lapCsv": "Esta volta em CSV",
  "export.lapMotec": "Esta volta para o MoTeC i2 (.ld)",
  "export.saved": "Salvo: {name}",
});
