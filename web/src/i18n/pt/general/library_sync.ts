// Copiar a biblioteca de um piloto para este dispositivo.
import { family } from "../../table";

export default family("librarySync", {
  auto: "Baixar novas sessões automaticamente",
  cancel: "Cancelar download",
  collector: "Acompanhe um piloto como engenheiro para copiar as sessões dele para cá.",
  done: "{n} sessão(ões) copiada(s).",
  error: "O download falhou:",
  help: "Copie as sessões concluídas do piloto para este dispositivo e estude-as off-line.",
  last: "Última cópia: {date}",
  limit: "Só as sessões mais recentes foram copiadas.",
  now: "Baixar sessões concluídas",
  progress: "Verificadas {n} de {total} · copiadas {copied}",
  ready: "Conectado: pronto para copiar.",
  scope: "As sessões concluídas são copiadas com suas voltas e traçados; as ao vivo esperam terminar.",
  study: "Desconectar e estudar off-line",
  tip: "Guarde uma cópia das sessões de um piloto para analisar sem conexão.",
  title: "Coletor e biblioteca off-line",
  waiting: "Aguardando a conexão com o piloto…",
});
