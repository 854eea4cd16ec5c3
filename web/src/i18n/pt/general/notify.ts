// Notificações do sistema.
import type { Table } from "../../table";

export default (): Table => ({
  "notify.bestLap": "{time}",
  "notify.bestTitle": "Nova melhor volta",
  "notify.connBody": "O Varnell está tentando reconectar.",
  "notify.connectionLost": "Conexão perdida",
  "notify.connTitle": "Conexão com o jogo perdida",
  "notify.denied": "As notificações do Varnell estão bloqueadas nas configurações do sistema.",
  "notify.driverLink": "Ligação com o piloto",
  "notify.driverLost": "Ligação com o piloto perdida",
  "notify.driverLostBody": "Reconectando…",
  "notify.enabled": "Me avise enquanto o app estiver em segundo plano",
  "notify.engineerMessage": "Mensagens do engenheiro",
  "notify.engineers": "Engenheiros entrando e saindo",
  "notify.hint": "Escolha quais eventos mostram uma notificação.",
  "notify.joined": "{name} entrou como engenheiro",
  "notify.left": "{name} saiu",
  "notify.msgTitle": "Engenheiro",
  "notify.reportBody": "{laps} voltas analisadas. Abra o Varnell para ver.",
  "notify.reportTitle": "Relatório da sessão pronto",
  "notify.sessionEnded": "Sessão encerrada",
  "notify.someone": "Um engenheiro",
  "notify.title": "Notificações",
  "notify.webHint": "No navegador, as notificações só aparecem enquanto esta página estiver aberta.",
});
