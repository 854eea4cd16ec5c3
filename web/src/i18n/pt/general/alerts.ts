// Alertas do painel no editor e no visualizador.
import { family } from "../../table";

export default family("alerts", {
  add: "Adicionar alerta",
  critical: "Crítico",
  help: "Alertas do app mostrados sobre o painel. Eles nunca preveem punições do {game}.",
  message: "Mensagem do alerta",
  mute: "Silenciar alertas",
  muteTip: "Silencia os sons dos alertas; os alertas continuam aparecendo.",
  severity: "Gravidade",
  show: "Mostrar",
  showAlways: "Sempre",
  showFor: "{n} s no início e a cada volta",
  sound: "Som",
  title: "Alertas",
  warning: "Aviso",
});
