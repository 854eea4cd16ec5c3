// O assistente de conexão.
import type { Table } from "../../table";

export default (): Table => ({
  "wizard.failed": "Nenhuma telemetria recebida ainda",
  "wizard.found": "Jogo encontrado",
  "wizard.p1.b1": "O aparelho que roda este app e o jogo precisam estar na mesma rede.",
  "wizard.p1.b2": "Ative a saída de telemetria nas configurações do jogo.",
  "wizard.p1.b3": "O GT7 mostra o endereço do PlayStation nas configurações de rede dele.",
  "wizard.p1.body":
    "O app lê a telemetria de Gran Turismo 7, F1 25, Forza Motorsport, Forza Horizon 4/5/6, Assetto Corsa, Assetto Corsa Competizione, Assetto Corsa EVO, Automobilista 2, Le Mans Ultimate e iRacing. Cada jogo tem seus próprios painéis.",
  "wizard.p2.title": "Jogo e conexão",
  "wizard.p3.title": "Estado",
  "wizard.packet": "Pacote {p}",
  "wizard.pps": "{n} pacotes/s",
  "wizard.receiving": "Recebendo telemetria",
  "wizard.skip": "Pular por enquanto",
  "wizard.tips": "Confira se o jogo está aberto, se a saída de telemetria está ativada e se o endereço está certo.",
  "wizard.title": "Conecte seu jogo",
});
