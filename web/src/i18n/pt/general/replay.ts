// Controles de reprodução.
import { family } from "../../table";

export default family("replay", {
  pause: "Pausar",
  play: "Reproduzir",
  restart: "Recomeçar",
  seek: "Posição",
  speed: "Velocidade",
});
