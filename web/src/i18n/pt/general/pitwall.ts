// Configurações do muro dos boxes: as janelas separadas.
import type { Table } from "../../table";

export default (): Table => ({
  "pitwall.forget": "Esquecer as janelas",
  "pitwall.hint": "Abra páginas em janelas próprias e posicione-as nos seus outros monitores.",
  "pitwall.none": "Nenhuma página destacada ainda.",
  "pitwall.open": "Abrir meu pit wall",
  "pitwall.reopen": "Reabrir as janelas quando o app iniciar",
  "pitwall.title": "Muro dos boxes",
});
