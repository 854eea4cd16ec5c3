// O link de suporte.
import type { Table } from "../../table";

export default (): Table => ({
  "support.failed": "Não foi possível abrir o grupo de suporte.",
  "support.hint": "Abre o grupo de suporte e da comunidade",
  "support.label": "Suporte",
  "support.soon": "O grupo de suporte chega em breve.",
});
