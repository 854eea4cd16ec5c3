// Os termos de uso.
import type { Table } from "../../table";

export default (): Table => ({
  "terms.accepted": "Você já aceitou estes termos.",
  "terms.meta": "Versão {version} — {date}",
  "terms.open": "Ler os termos de uso",
  "terms.title": "Termos de uso",
});
