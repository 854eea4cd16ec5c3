// Os termos de uso.
import { family } from "../../table";

export default family("terms", {
  accepted: "Você já aceitou estes termos.",
  meta: "Versão {version} — {date}",
  open: "Ler os termos de uso",
});
