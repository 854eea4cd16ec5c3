// Evolução curva a curva na página de análise.
import type { Table } from "../../table";

export default (): Table => ({
  "cornerProgress.brakePointM": "Ponto de frenagem (m)",
  "cornerProgress.corner": "Curva",
  "cornerProgress.delta": "Variação",
  "cornerProgress.distanceMismatch": "Os comprimentos das voltas diferem demais para comparar as curvas.",
  "cornerProgress.empty": "Ainda não há medições de curvas para este carro e esta pista.",
  "cornerProgress.error": "Não foi possível carregar a evolução das curvas.",
  "cornerProgress.gaps": "Diferença entre sua primeira e sua última sessão, curva a curva.",
  "cornerProgress.limited": "Apenas as sessões mais recentes são mostradas.",
  "cornerProgress.loading": "Carregando a evolução das curvas…",
  "cornerProgress.method": "Cada curva é medida nas suas voltas válidas e comparada com a volta de referência.",
  "cornerProgress.minSpeedKmh": "Velocidade mínima (km/h)",
  "cornerProgress.noMeasurements": "Sem medições",
  "cornerProgress.noTrend": "Sem tendência clara",
  "cornerProgress.openReference": "Abrir volta de referência",
  "cornerProgress.reference": "Referência",
  "cornerProgress.retry": "Tentar de novo",
  "cornerProgress.sectionMs": "Tempo do trecho",
  "cornerProgress.sections": "Os trechos vão de uma zona de frenagem até a seguinte.",
  "cornerProgress.table": "Curvas",
  "cornerProgress.title": "Evolução nas curvas",
});
