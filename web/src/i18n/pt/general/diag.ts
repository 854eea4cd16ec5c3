// Diagnóstico da conexão.
import { family } from "../../table";

export default family("diag", {
  age: "Último pacote",
  decryptErrors: "Erros de decifragem",
  dropped: "Perdidos (estimativa)",
  heartbeat: "Sinal de vida",
  heartbeatSent: "Sinais enviados",
  id: "ID do pacote",
  ignored: "Pacotes ignorados",
  lastError: "Último erro",
  loss: "Perda de pacotes",
  packets: "Pacotes recebidos",
  port: "Porta local",
  psip: "Endereço do console",
  rate: "Taxa de pacotes",
  requested: "Pacote pedido",
  type: "Tipo de pacote",
});
