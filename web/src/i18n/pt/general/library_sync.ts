// Copiar a biblioteca de um piloto para este dispositivo.
import type { Table } from "../../table";

export default (): Table => ({
  "librarySync.auto": "Baixar novas sessões automaticamente",
  "librarySync.cancel": "Cancelar download",
  "librarySync.collector": "Acompanhe um piloto como engenheiro para copiar as sessões dele para cá.",
  "librarySync.done": "{n} sessão(ões) copiada(s).",
  "librarySync.error": "O download falhou. As cópias concluídas foram mantidas; tente de novo.",
  "librarySync.help": "Copie as sessões concluídas do piloto para este dispositivo e estude-as off-line.",
  "librarySync.last": "Última cópia: {date}",
  "librarySync.limit": "Só as sessões mais recentes foram copiadas.",
  "librarySync.now": "Baixar sessões concluídas",
  "librarySync.progress": "Verificadas {n} de {total} · copiadas {copied}",
  "librarySync.ready": "Conectado: pronto para copiar.",
  "librarySync.scope": "As sessões concluídas são copiadas com suas voltas e traçados; as ao vivo esperam terminar.",
  "librarySync.study": "Desconectar e estudar off-line",
  "librarySync.tip": "Guarde uma cópia das sessões de um piloto para analisar sem conexão.",
  "librarySync.title": "Coletor e biblioteca off-line",
  "librarySync.waiting": "Aguardando a conexão com o piloto…",
});
