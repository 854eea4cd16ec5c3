// A escolha do jogo.
import type { Table } from "../../table";

export default (): Table => ({
  "game.auto": "Detectar automaticamente",
  "game.autoTip": "Encontra sozinho o jogo aberto e se conecta a ele.",
  "game.dashboards": "Painéis do {game}",
  "game.detect": "Detectar jogo",
  "game.detect.help": "Escuta as portas dos jogos e diz qual deles está enviando telemetria.",
  "game.detecting": "Detectando…",
  "game.label": "Jogo",
  "game.pcIp": "Endereço do PC que roda o jogo",
  "game.port": "Porta UDP",
  "game.privacy": "A telemetria fica na sua rede; nada é enviado para a internet.",
  "game.setup": "Como ativar a telemetria no {game}",
  "game.thisDevice": "Este dispositivo",
  "game.windowsOnly": "O {game} só roda em um PC com Windows.",
});
