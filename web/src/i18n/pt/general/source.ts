// De onde vem o valor de um canal.
import type { Table } from "../../table";

export default (): Table => ({
  "source.DERIVED": "CALCULADO",
  "source.derived.help": "Calculado pelo app a partir da telemetria do jogo.",
  "source.DIRECT": "DO JOGO",
  "source.direct.help": "Lido diretamente da telemetria do jogo.",
  "source.singleSource": "Fonte única da comunidade",
  "source.singleSource.help": "Só uma fonte da comunidade confirma o que este valor significa.",
  "source.SYSTEM": "APP",
  "source.system.help": "O estado do próprio app, como a conexão ou o relógio.",
  "source.UNAVAILABLE": "INDISPONÍVEL",
});
