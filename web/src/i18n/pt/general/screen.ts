// Telas do painel.
import { family } from "../../table";

export default family("screen", {
  clear: "Limpar tela",
  clone: "Clonar disposição para…",
  "default.0": "Corrida",
  "default.1": "Classificação",
  "default.2": "Engenharia",
  "default.3": "Estratégia",
  "default.4": "Sobreposição no jogo",
  "default.5": "Sobreposição da transmissão",
  export: "Exportar tela",
  import: "Importar tela",
  rename: "Renomear tela",
  restore: "Restaurar modelo",
});
