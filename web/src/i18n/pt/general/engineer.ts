// A mesa do engenheiro.
import { family } from "../../table";

export default family("engineer", {
  "desk.analysis": "Análise da última volta",
  "desk.analysisHint": "Ative para comparar a última volta do piloto com a melhor dele.",
  "desk.best": "melhor",
  "desk.edit": "Editar tela",
  "desk.follow": "Acompanhar novas voltas",
  "desk.isBest": "é a melhor volta",
  "desk.last": "última volta",
  "desk.live": "Painel ao vivo",
  "desk.newLaps": "{n} volta(s) nova(s)",
  "desk.noLaps": "Ainda não há voltas com dados detalhados.",
  "desk.noScreen": "Nenhum painel",
  "desk.screenHint": "Escolha uma tela para acompanhar o painel ao vivo do piloto.",
  "desk.showAnalysis": "Mostrar análise",
});
