// A página de análise.
import { family } from "../../table";

export default family("analysis", {
  compareWith: "Comparar com outra volta",
  empty: "Ainda não há sessões salvas com voltas detalhadas: dê algumas voltas e elas aparecem aqui.",
  hint: "Estude uma volta, compare voltas, leia o relatório da sessão e acompanhe sua evolução.",
  lap: "Volta",
  open: "Analisar",
  pickLap: "Escolha uma sessão e uma volta para vê-la na pista.",
  session: "Sessão",
  "tab.compare": "Comparar",
  "tab.lap": "Volta",
  "tab.report": "Relatório",
  "tabTip.compare": "Coloque duas voltas lado a lado e veja onde o tempo vai embora.",
  "tabTip.lap": "Reveja uma volta no mapa da pista com seus canais.",
  "tabTip.multilap": "Sobreponha até quatro voltas, canal por canal.",
  "tabTip.progress": "Acompanhe sua melhor volta, média e consistência entre sessões.",
  "tabTip.report": "Leia as conclusões da sessão e o que treinar.",
  "tabTip.training": "Planeje e acompanhe seus exercícios de treino.",
  title: "Análise",
  track: "Pista",
  viewLap: "Ver volta",
});
