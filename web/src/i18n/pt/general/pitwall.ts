// Configurações do muro dos boxes: as janelas separadas.
import { family } from "../../table";

export default family("pitwall", {
  forget: "Esquecer as janelas",
  hint: "Abra páginas em janelas próprias e posicione-as nos seus outros monitores.",
  none: "Nenhuma janela aberta.",
  open: "Janelas abertas",
  reopen: "Reabrir as janelas quando o app iniciar",
  title: "Muro dos boxes",
});
