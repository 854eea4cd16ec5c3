// Relatos de problema.
import { family } from "../../table";

export default family("bugReport", {
  error: "Relatar este erro",
  failed: "Não foi possível abrir a página de relato de problema.",
  hint: "Abre o formulário do site para revisar e enviar um relato",
  id: "ID do erro: {id}",
  label: "Relatar um problema",
  opening: "Abrindo o formulário…",
});
