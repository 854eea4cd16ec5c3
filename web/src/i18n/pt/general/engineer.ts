// A mesa do engenheiro.
import type { Table } from "../../table";

export default (): Table => ({
  "engineer.desk.analysis": "Análise da última volta",
  "engineer.desk.analysisHint": "Ative para comparar a última volta do piloto com a melhor dele.",
  "engineer.desk.best": "melhor",
  "engineer.desk.edit": "Editar tela",
  "engineer.desk.follow": "Acompanhar novas voltas",
  "engineer.desk.isBest": "é a melhor volta",
  "engineer.desk.last": "última volta",
  "engineer.desk.live": "Painel ao vivo",
  "engineer.desk.newLaps": "{n} volta(s) nova(s)",
  "engineer.desk.noLaps": "Ainda não há voltas com dados detalhados.",
  "engineer.desk.noScreen": "Nenhum painel",
  "engineer.desk.screenHint": "Escolha uma tela para acompanhar o painel ao vivo do piloto.",
  "engineer.desk.showAnalysis": "Mostrar análise",
});
