// Aprendendo uma pista nova.
import { family } from "../../table";

export default family("learningTrack", {
  "": "APRENDENDO A PISTA",
  help: "Dê uma volta completa e limpa",
});
