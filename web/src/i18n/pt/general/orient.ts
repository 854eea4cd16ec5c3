// Orientação da tela no editor.
import { family } from "../../table";

export default family("orient", {
  adjusted: "Ajustada",
  "adjusted.help": "Esta orientação foi arrumada à mão.",
  auto: "Automática",
  "auto.help": "Esta orientação é arrumada automaticamente a partir da outra.",
  label: "Orientação",
  landscape: "Paisagem",
  portrait: "Retrato",
  reset: "Reorganizar automaticamente",
});
