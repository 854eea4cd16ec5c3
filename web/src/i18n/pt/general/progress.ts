// Gráficos de evolução na página de análise.
import type { Table } from "../../table";

export default (): Table => ({
  "progress.combination": "Carro e pista",
  "progress.eligibility": "Só contam voltas oficiais: válidas, completas, cronometradas pelo jogo e fora dos boxes.",
  "progress.empty": "Ainda não há sessões com carro e pista identificados.",
  "progress.excludedLaps": "Outras voltas registradas",
  "progress.lapCounts": "Oficiais / registradas",
  "progress.loadFailed": "Não foi possível carregar a evolução. Tente de novo.",
  "progress.metric.averageMs": "Ritmo médio",
  "progress.metric.bestLapMs": "Melhor volta",
  "progress.metric.consistencyMs": "Consistência",
  "progress.noPlot": "Não há voltas oficiais suficientes para traçar esta métrica.",
  "progress.noSessions": "Nenhuma sessão elegível neste período.",
  "progress.organize": "Organizar sessões",
  "progress.samples": "{invalid} inválidas · {estimated} estimadas",
  "progress.table": "Evolução sessão a sessão",
  "progress.title": "Evolução",
  "progress.valid": "Voltas válidas",
});
