// A tela do painel.
import { family } from "../../table";

export default family("canvas", {
  custom: "Personalizado",
});
