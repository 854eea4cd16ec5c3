// O aviso de manutenção.
import { family } from "../../table";

export default family("maintenance", {
  hint: "Aguarde a operação terminar. Suas janelas serão recarregadas se os dados forem restaurados.",
  title: "Atualizando os dados locais",
});
