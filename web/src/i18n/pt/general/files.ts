// Salvar arquivos.
import type { Table } from "../../table";

export default (): Table => ({
  "files.savedToFiles": "Salvo no app Arquivos: {name}",
});
