// Estados vazios.
import { family } from "../../table";

export default family("empty", {
  connect: "Conectar o jogo",
  toDashboard: "Abrir o painel",
});
