// De onde vem o valor de um canal.
import { family } from "../../table";

export default family("source", {
  DERIVED: "CALCULADO",
  "derived.help": "Calculado pelo app a partir da telemetria do jogo.",
  DIRECT: "DO JOGO",
  "direct.help": "Lido diretamente da telemetria do jogo.",
  singleSource: "Fonte única da comunidade",
  "singleSource.help": "Só uma fonte da comunidade confirma o que este valor significa.",
  SYSTEM: "APP",
  "system.help": "O estado do próprio app, como a conexão ou o relógio.",
  UNAVAILABLE: "INDISPONÍVEL",
});
