// Aprendendo uma pista nova.
import type { Table } from "../../table";

export default (): Table => ({
  "learningTrack": "APRENDENDO A PISTA",
  "learningTrack.help": "Dê uma volta completa e limpa",
});
