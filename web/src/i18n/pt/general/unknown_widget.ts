// Um widget de um tipo que esta versão não conhece.
import { family } from "../../table";

export default family("unknownWidget", {
  "": "Widget desconhecido ({type})",
});
