// O selo de estado da conexão.
import type { Table } from "../../table";

export default (): Table => ({
  "status.demo": "DADOS DE DEMONSTRAÇÃO",
  "status.detecting": "Detectando o jogo…",
  "status.live": "AO VIVO",
  "status.offline": "OFF-LINE",
  "status.replay": "REPRODUÇÃO",
  "status.stale": "SEM DADOS NOVOS",
  "status.waiting": "AGUARDANDO O {game}",
});
