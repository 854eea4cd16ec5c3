// Salvar arquivos.
import { family } from "../../table";

export default family("files", {
  savedToFiles: "Salvo no app Arquivos: {name}",
});
