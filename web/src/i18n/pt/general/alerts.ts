// Alertas do painel no editor e no visualizador.
import type { Table } from "../../table";

export default (): Table => ({
  "alerts.add": "Adicionar alerta",
  "alerts.critical": "Crítico",
  "alerts.help": "Alertas do app mostrados sobre o painel. Eles nunca preveem punições do {game}.",
  "alerts.message": "Mensagem do alerta",
  "alerts.mute": "Silenciar alertas",
  "alerts.muteTip": "Silencia os sons dos alertas; os alertas continuam aparecendo.",
  "alerts.severity": "Gravidade",
  "alerts.show": "Mostrar",
  "alerts.showAlways": "O tempo inteiro",
  "alerts.showFor": "{n} s no início e a cada volta",
  "alerts.sound": "Som",
  "alerts.title": "Alertas",
  "alerts.warning": "Aviso",
});
