// O visualizador do painel.
import type { Table } from "../../table";

export default (): Table => ({
  "viewer.exit": "Sair da tela cheia",
  "viewer.hint": "Teclas 1–4 trocam de tela · Esc para sair",
  "viewer.move": "Mover",
  "viewer.nav": "Telas",
  "viewer.noScreen": "Esta tela está vazia. Adicione widgets no editor.",
  "viewer.rotate": "Gire o aparelho para ver o painel maior",
  "viewer.touchHint": "Deslize para trocar de tela · toque para ocultar",
});
