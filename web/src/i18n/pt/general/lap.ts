// Listas de voltas.
import type { Table } from "../../table";

export default (): Table => ({
  "lap.reason.drift": "Drift",
  "lap.reason.game": "Invalidada pelo jogo",
  "lap.reason.partial": "Volta parcial",
  "lap.rewinds": "⟲ retrocesso ×{n}",
});
