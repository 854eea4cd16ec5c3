// Os menus do editor de painéis.
import { family } from "../../table";

export default family("menu", {
  alignBottom: "Alinhar embaixo",
  alignCenter: "Centralizar na horizontal",
  alignLeft: "Alinhar à esquerda",
  alignMiddle: "Centralizar na vertical",
  alignRight: "Alinhar à direita",
  alignTop: "Alinhar em cima",
  bringForward: "Trazer para a frente",
  bringToFront: "Trazer para o topo",
  copy: "Copiar",
  cut: "Recortar",
  delete: "Excluir",
  distributeH: "Distribuir na horizontal",
  distributeV: "Distribuir na vertical",
  duplicate: "Duplicar",
  group: "Agrupar",
  hide: "Ocultar",
  lock: "Travar",
  paste: "Colar",
  selectAll: "Selecionar tudo",
  sendBackward: "Enviar para trás",
  sendToBack: "Enviar para o fundo",
  show: "Mostrar",
  ungroup: "Desagrupar",
  unlock: "Destravar",
});
