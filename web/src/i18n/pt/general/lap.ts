// Listas de voltas.
import { family } from "../../table";

export default family("lap", {
  "reason.drift": "Drift",
  "reason.game": "Invalidada pelo jogo",
  "reason.partial": "Volta incompleta",
  rewinds: "⟲ retrocesso ×{n}",
});
