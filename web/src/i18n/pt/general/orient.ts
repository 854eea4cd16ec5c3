// Orientação da tela no editor.
import type { Table } from "../../table";

export default (): Table => ({
  "orient.adjusted": "Ajustada",
  "orient.adjusted.help": "Esta orientação foi arrumada à mão.",
  "orient.auto": "Automática",
  "orient.auto.help": "Esta orientação é arrumada automaticamente a partir da outra.",
  "orient.label": "Orientação",
  "orient.landscape": "Paisagem",
  "orient.portrait": "Retrato",
  "orient.reset": "Reorganizar automaticamente",
});
