// Janelas separadas.
import { family } from "../../table";

export default family("pane", {
  detach: "Abrir esta página em uma janela própria",
});
