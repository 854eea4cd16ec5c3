// Telas do painel.
import type { Table } from "../../table";

export default (): Table => ({
  "screen.clear": "Limpar tela",
  "screen.clone": "Clonar disposição para…",
  "screen.default.0": "Corrida",
  "screen.default.1": "Classificação",
  "screen.default.2": "Engenharia",
  "screen.default.3": "Estratégia",
  "screen.default.4": "Sobreposição no jogo",
  "screen.default.5": "Sobreposição da transmissão",
  "screen.export": "Exportar tela",
  "screen.import": "Importar tela",
  "screen.rename": "Renomear tela",
  "screen.restore": "Restaurar modelo",
});
