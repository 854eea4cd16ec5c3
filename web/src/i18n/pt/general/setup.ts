// Acertos por volta.
import type { Table } from "../../table";

export default (): Table => ({
  "setup.byLap": "Acerto por volta",
  "setup.byLapHint": "Os itens de acerto que o jogo informou em cada volta.",
  "setup.changed": "Mudou em relação ao acerto anterior",
  "setup.laps": "voltas",
  "setup.mean": "Volta média",
  "setup.n": "Acerto {n}",
  "setup.sameSetup": "Mesmo acerto em todas as voltas.",
});
