// A página de análise.
import type { Table } from "../../table";

export default (): Table => ({
  "analysis.compareWith": "Comparar com outra volta",
  "analysis.empty": "Ainda não há sessões salvas com voltas detalhadas: dê algumas voltas e elas aparecem aqui.",
  "analysis.hint": "Estude uma volta, compare voltas, leia o relatório da sessão e acompanhe sua evolução.",
  "analysis.lap": "Volta",
  "analysis.open": "Analisar",
  "analysis.pickLap": "Escolha uma sessão e uma volta para vê-la na pista.",
  "analysis.session": "Sessão",
  "analysis.tab.compare": "Comparar voltas",
  "analysis.tab.lap": "Uma volta",
  "analysis.tab.report": "Relatório da sessão",
  "analysis.tabTip.compare": "Coloque duas voltas lado a lado e veja onde o tempo vai embora.",
  "analysis.tabTip.lap": "Reveja uma volta no mapa da pista com seus canais.",
  "analysis.tabTip.multilap": "Sobreponha até quatro voltas, canal por canal.",
  "analysis.tabTip.progress": "Acompanhe sua melhor volta, média e consistência entre sessões.",
  "analysis.tabTip.report": "Leia as conclusões da sessão e o que treinar.",
  "analysis.tabTip.training": "Planeje e acompanhe seus exercícios de treino.",
  "analysis.title": "Análise",
  "analysis.track": "Pista",
  "analysis.viewLap": "Ver na pista",
});
