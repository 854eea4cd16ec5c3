// Evolução curva a curva na página de análise.
import type { Table } from "../../table";

export default (): Table => ({
  "cornerProgress.brakePointM": "Ponto de frenagem normalizado",
  "cornerProgress.corner": "Curva",
  "cornerProgress.delta": "Em relação à primeira medição",
  "cornerProgress.distanceMismatch": "Distância diferente da referência",
  "cornerProgress.empty": "Ainda não há medições de curvas para este carro e esta pista.",
  "cornerProgress.error": "Não foi possível carregar o histórico das curvas.",
  "cornerProgress.gaps": "Diferença entre sua primeira e sua última sessão, curva a curva.",
  "cornerProgress.limited": "Apenas as sessões mais recentes são mostradas.",
  "cornerProgress.loading": "Carregando o histórico das curvas…",
  "cornerProgress.method": "Cada curva é medida nas suas voltas válidas e comparada com a volta de referência.",
  "cornerProgress.minSpeedKmh": "Velocidade mínima",
  "cornerProgress.noMeasurements": "Nenhum valor medido para esta curva e esta métrica.",
  "cornerProgress.noTrend": "São necessárias pelo menos duas sessões medidas para avaliar uma tendência.",
  "cornerProgress.openReference": "Abrir trecho de referência",
  "cornerProgress.reference": "Referência do trecho: {date}, volta {lap}.",
  "cornerProgress.retry": "Tentar de novo",
  "cornerProgress.sectionMs": "Tempo do trecho",
  "cornerProgress.sections": "Os trechos vão de uma zona de frenagem até a seguinte.",
  "cornerProgress.table": "Histórico medido da curva",
  "cornerProgress.title": "Evolução nas curvas ao longo das sessões",
});
