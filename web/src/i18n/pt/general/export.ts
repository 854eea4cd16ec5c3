// Exportação de voltas.
import { family } from "../../table";

export default family("export", {
  allCsv: "Exportar voltas (CSV)",
  failed: "Não foi possível exportar: {error}",
  hint: "O CSV abre em planilhas; os arquivos MoTeC abrem no MoTeC i2.",
  lapCsv: "Exportar volta (CSV)",
  lapMotec: "Exportar volta (MoTeC)",
  saved: "Salvo: {name}",
});
