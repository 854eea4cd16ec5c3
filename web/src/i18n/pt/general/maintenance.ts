// O aviso de manutenção.
import type { Table } from "../../table";

export default (): Table => ({
  "maintenance.hint": "Aguarde a operação terminar. Suas janelas serão recarregadas se os dados forem restaurados.",
  "maintenance.title": "Atualizando os dados locais",
});
