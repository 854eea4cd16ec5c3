// Evolução curva a curva na página de análise.
import { family } from "../../table";

export default family("cornerProgress", {
  brakePointM: "Ponto de frenagem (m)",
  corner: "Curva",
  delta: "Variação",
  distanceMismatch: "Os comprimentos das voltas diferem demais para comparar as curvas.",
  empty: "Ainda não há medições de curvas para este carro e esta pista.",
  error: "Não foi possível carregar a evolução das curvas.",
  gaps: "Diferença entre sua primeira e sua última sessão, curva a curva.",
  limited: "Apenas as sessões mais recentes são mostradas.",
  loading: "Carregando a evolução das curvas…",
  method: "Cada curva é medida nas suas voltas válidas e comparada com a volta de referência.",
  minSpeedKmh: "Velocidade mínima (km/h)",
  noMeasurements: "Sem medições",
  noTrend: "Sem tendência clara",
  openReference: "Abrir volta de referência",
  reference: "Referência",
  retry: "Tentar de novo",
  sectionMs: "Tempo do trecho",
  sections: "Os trechos vão de uma zona de frenagem até a seguinte.",
  table: "Curvas",
  title: "Evolução nas curvas",
});
