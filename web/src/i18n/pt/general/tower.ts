// A torre de cronometragem.
import { family } from "../../table";

export default family("tower", {
  best: "Melhor",
  class: "Classe",
  driver: "Piloto",
  gap: "Diferença",
  interval: "Intervalo",
  laps: "Voltas",
  lapsDown: "+{n} V",
  last: "Última",
  leader: "Líder",
  notSent: "O {game} não envia a classificação.",
  out: "FORA",
  pit: "Box",
  pos: "Pos.",
  stops: "{n} parada(s)",
  title: "Torre de cronometragem",
  tyre: "Pneu",
  tyreAge: "{n} voltas",
  waiting: "Aguardando a classificação…",
});
