// O reprodutor de volta.
import { family } from "../../table";

export default family("player", {
  keys: "Espaço reproduz e pausa · ← → avançam passo a passo · [ ] pulam entre curvas",
  label: "Reprodutor de volta",
  nextCorner: "Próxima curva",
  position: "Posição na volta",
  prevCorner: "Curva anterior",
  stepBack: "Voltar um passo",
  stepForward: "Avançar um passo",
});
