// O selo de estado da conexão.
import { family } from "../../table";

export default family("status", {
  demo: "DADOS DE DEMONSTRAÇÃO",
  live: "AO VIVO",
  offline: "OFF-LINE",
  replay: "REPRODUÇÃO",
  stale: "SEM DADOS NOVOS",
  waiting: "AGUARDANDO O {game}",
});
