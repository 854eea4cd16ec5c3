// Acertos por volta.
import type { Table } from "../../table";

export default (): Table => ({
  "setup.byLap": "Acerto por volta",
  "setup.byLapHint": "Os acertos com que você pilotou, lado a lado. Os valores destacados mudaram em relação ao acerto anterior.",
  "setup.changed": "Mudou em relação ao acerto anterior",
  "setup.laps": "voltas",
  "setup.mean": "Volta média",
  "setup.n": "Acerto {n}",
  "setup.sameSetup": "Todas as voltas foram feitas com o mesmo acerto.",
});
