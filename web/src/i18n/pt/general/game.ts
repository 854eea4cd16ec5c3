// A escolha do jogo.
import { family } from "../../table";

export default family("game", {
  auto: "Detectar automaticamente",
  autoTip: "Encontra sozinho o jogo aberto e se conecta a ele.",
  dashboards: "Painéis do {game}",
  detect: "Detectar jogo",
  "detect.help": "Escuta as portas dos jogos e diz qual deles está enviando telemetria.",
  detecting: "Detectando…",
  label: "Jogo",
  pcIp: "Endereço do PC que roda o jogo",
  port: "Porta UDP",
  privacy: "A telemetria fica na sua rede; nada é enviado para a internet.",
  setup: "Como ativar a telemetria no {game}",
  thisDevice: "Este dispositivo",
  windowsOnly: "O {game} só roda em um PC com Windows.",
});
