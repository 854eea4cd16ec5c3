// Dicas da bancada de análise (sessões copiadas de um piloto).
import { family } from "../../table";

export default family("bench", {
  copied: "{n} sessão(ões) neste dispositivo. Elas continuam aqui depois de desconectar.",
  copyAll: "Baixar estas sessões para este dispositivo",
  copyFailed: "Não foi possível baixar:",
  copying: "Baixando {n}…",
  copyOne: "Baixar para este dispositivo",
  go: "Abrir a bancada de análise",
  how: "Conecte-se a um piloto como engenheiro e baixe as sessões dele para estudá-las aqui.",
  pcOnly: "A bancada de análise funciona no app do computador.",
  title: "Bancada de análise",
});
