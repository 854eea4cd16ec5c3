// Diagnóstico da conexão.
import type { Table } from "../../table";

export default (): Table => ({
  "diag.age": "Idade do último pacote",
  "diag.decryptErrors": "Erros de decifração",
  "diag.dropped": "Perdidos (estimativa)",
  "diag.game": "Jogo",
  "diag.heartbeat": "Sinal de vida",
  "diag.heartbeatSent": "{n} enviados, último há {age}",
  "diag.id": "ID do pacote",
  "diag.ignored": "Ignorados (outros dispositivos)",
  "diag.lastError": "Último erro de rede",
  "diag.loss": "Perda de pacotes (estimativa)",
  "diag.packets": "Pacotes recebidos",
  "diag.pcIp": "Endereço IP do PC",
  "diag.port": "Porta local de recepção",
  "diag.psip": "IP do PlayStation",
  "diag.rate": "Taxa de pacotes",
  "diag.requested": "Pacote pedido",
  "diag.type": "Tipo de pacote",
});
