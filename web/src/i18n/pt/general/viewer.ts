// O visualizador do painel.
import { family } from "../../table";

export default family("viewer", {
  exit: "Sair da tela cheia",
  hint: "Teclas 1–4 trocam de tela · Esc para sair",
  move: "Mover",
  nav: "Telas",
  noScreen: "Esta tela está vazia. Adicione widgets no editor.",
  rotate: "Gire o aparelho para ver o painel maior",
  touchHint: "Deslize para trocar de tela · toque para ocultar",
});
