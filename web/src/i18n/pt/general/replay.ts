// Controles de reprodução.
import type { Table } from "../../table";

export default (): Table => ({
  "replay.pause": "Pausar",
  "replay.play": "Reproduzir",
  "replay.restart": "Recomeçar",
  "replay.seek": "Posição",
  "replay.speed": "Velocidade",
});
