// O link de suporte.
import { family } from "../../table";

export default family("support", {
  failed: "Não foi possível abrir o grupo de suporte.",
  hint: "Abre o grupo de suporte e da comunidade",
  label: "Suporte",
  soon: "O grupo de suporte chega em breve.",
});
