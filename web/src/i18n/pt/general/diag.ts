// Diagnóstico da conexão.
import type { Table } from "../../table";

export default (): Table => ({
  "diag.age": "Último pacote",
  "diag.decryptErrors": "Erros de decifragem",
  "diag.dropped": "Perdidos (estimativa)",
  "diag.heartbeat": "Sinal de vida",
  "diag.heartbeatSent": "Sinais enviados",
  "diag.id": "ID do pacote",
  "diag.ignored": "Pacotes ignorados",
  "diag.lastError": "Último erro",
  "diag.loss": "Perda de pacotes",
  "diag.packets": "Pacotes recebidos",
  "diag.port": "Porta local",
  "diag.psip": "Endereço do console",
  "diag.rate": "Taxa de pacotes",
  "diag.requested": "Pacote pedido",
  "diag.type": "Tipo de pacote",
});
