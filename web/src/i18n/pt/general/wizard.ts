// O assistente de conexão.
import { family } from "../../table";

export default family("wizard", {
  failed: "Nenhuma telemetria recebida ainda",
  found: "Jogo encontrado",
  "p1.b1": "O aparelho que roda este app e o jogo precisam estar na mesma rede.",
  "p1.b2": "Ative a saída de telemetria nas configurações do jogo.",
  "p1.b3": "O GT7 mostra o endereço do PlayStation nas configurações de rede dele.",
  "p1.body": "O app lê a telemetria de Gran Turismo 7, F1 25, Forza Motorsport, Forza Horizon 4/5/6, Assetto Corsa, Assetto Corsa Competizione, Assetto Corsa EVO, Automobilista 2, Le Mans Ultimate e iRacing. Cada jogo tem seus próprios painéis.",
  "p2.title": "Jogo e conexão",
  "p3.title": "Estado",
  packet: "Pacote {p}",
  pps: "{n} pacotes/s",
  receiving: "Recebendo telemetria",
  skip: "Pular por enquanto",
  tips: "Confira se o jogo está aberto, se a saída de telemetria está ativada e se o endereço está certo.",
  title: "Conecte seu jogo",
});
