// Os menus do editor de painéis.
import type { Table } from "../../table";

export default (): Table => ({
  "menu.alignBottom": "Alinhar embaixo",
  "menu.alignCenter": "Centralizar na horizontal",
  "menu.alignLeft": "Alinhar à esquerda",
  "menu.alignMiddle": "Centralizar na vertical",
  "menu.alignRight": "Alinhar à direita",
  "menu.alignTop": "Alinhar em cima",
  "menu.bringForward": "Trazer para a frente",
  "menu.bringToFront": "Trazer para o topo",
  "menu.copy": "Copiar",
  "menu.cut": "Recortar",
  "menu.delete": "Excluir",
  "menu.distributeH": "Distribuir na horizontal",
  "menu.distributeV": "Distribuir na vertical",
  "menu.duplicate": "Duplicar",
  "menu.group": "Agrupar",
  "menu.hide": "Ocultar",
  "menu.lock": "Travar",
  "menu.paste": "Colar",
  "menu.selectAll": "Selecionar tudo",
  "menu.sendBackward": "Enviar para trás",
  "menu.sendToBack": "Enviar para o fundo",
  "menu.show": "Mostrar",
  "menu.ungroup": "Desagrupar",
  "menu.unlock": "Destravar",
});
