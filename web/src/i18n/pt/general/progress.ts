// Gráficos de evolução na página de análise.
import { family } from "../../table";

export default family("progress", {
  combination: "Carro e pista",
  eligibility: "Só contam voltas oficiais: válidas, completas, cronometradas pelo jogo e fora dos boxes.",
  empty: "Ainda não há sessões com carro e pista identificados.",
  excludedLaps: "Outras voltas registradas",
  lapCounts: "Oficiais / registradas",
  loadFailed: "Não foi possível carregar sua evolução. Tente de novo.",
  "metric.averageMs": "Volta média",
  "metric.bestLapMs": "Melhor volta",
  "metric.consistencyMs": "Consistência",
  noPlot: "Não há voltas oficiais suficientes para traçar esta métrica.",
  noSessions: "Nenhuma sessão para este carro e esta pista.",
  organize: "Organizar sessões",
  samples: "{invalid} inválidas · {estimated} estimadas",
  table: "Sessões",
  title: "Evolução",
  valid: "Voltas válidas",
});
