// Lap lists.
import type { Table } from "../../table";

export default (): Table => ({
  "lap.reason.drift": "Drift",
  "lap.reason.game": "Invalidated by the game",
  "lap.reason.partial": "Partial lap",
  "lap.rewinds": "⟲ rewind ×{n}",
});
