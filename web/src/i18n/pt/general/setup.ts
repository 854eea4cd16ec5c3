// Acertos por volta.
import { family } from "../../table";

export default family("setup", {
  byLap: "Acerto por volta",
  byLapHint: "Os itens de acerto que o jogo informou em cada volta.",
  changed: "Mudou em relação ao acerto anterior",
  laps: "voltas",
  mean: "Volta média",
  n: "Acerto {n}",
  sameSetup: "Mesmo acerto em todas as voltas.",
});
