// Dicas da bancada de análise (sessões copiadas de um piloto).
import type { Table } from "../../table";

export default (): Table => ({
  "bench.copied": "{n} sessão(ões) neste dispositivo. Elas continuam aqui depois de desconectar.",
  "bench.copyAll": "Baixar estas sessões para este dispositivo",
  "bench.copyFailed": "Não foi possível baixar:",
  "bench.copying": "Baixando {n}…",
  "bench.copyOne": "Baixar para este dispositivo",
  "bench.go": "Abrir a bancada de análise",
  "bench.how": "Conecte-se a um piloto como engenheiro e baixe as sessões dele para estudá-las aqui.",
  "bench.pcOnly": "A bancada de análise funciona no app do computador.",
  "bench.title": "Bancada de análise",
});
