// A dica quando não há volta de referência.
import { family } from "../../table";

export default family("noReference", {
  "": "Ainda sem volta de referência: complete uma volta válida.",
});
