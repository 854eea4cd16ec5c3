// A torre de cronometragem.
import type { Table } from "../../table";

export default (): Table => ({
  "tower.best": "Melhor",
  "tower.class": "Classe",
  "tower.driver": "Piloto",
  "tower.gap": "Diferença",
  "tower.interval": "Intervalo",
  "tower.laps": "Voltas",
  "tower.lapsDown": "+{n} V",
  "tower.last": "Última",
  "tower.leader": "Líder",
  "tower.notSent": "O {game} não envia a classificação.",
  "tower.out": "FORA",
  "tower.pit": "Box",
  "tower.pos": "Pos.",
  "tower.stops": "{n} parada(s)",
  "tower.title": "Torre de cronometragem",
  "tower.tyre": "Pneu",
  "tower.tyreAge": "{n} voltas",
  "tower.waiting": "Aguardando a classificação…",
});
