// Lap lists.
import { family } from "../../table";

export default family("lap", {
  "reason.drift": "Drift",
  "reason.game": "Invalidated by the game",
  "reason.partial": "Incomplete lap",
  rewinds: "⟲ rewind ×{n}",
});
