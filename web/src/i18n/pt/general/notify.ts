// Notificações do sistema.
import type { Table } from "../../table";

export default (): Table => ({
  "notify.bestLap": "{time}",
  "notify.bestTitle": "Nova melhor volta",
  "notify.connBody": "O Varnell está tentando reconectar.",
  "notify.connectionLost": "Conexão com o jogo perdida",
  "notify.connTitle": "Conexão com o jogo perdida",
  "notify.denied": "As notificações do Varnell estão bloqueadas nas configurações do sistema.",
  "notify.driverLink": "Conexão com o piloto perdida",
  "notify.driverLost": "Ligação com o piloto perdida",
  "notify.driverLostBody": "Reconectando…",
  "notify.enabled": "Me avise enquanto o app estiver em segundo plano",
  "notify.engineerMessage": "Mensagens do engenheiro",
  "notify.engineers": "Engenheiro entrou ou saiu",
  "notify.hint": "Aparecem na tela de bloqueio e na central de notificações enquanto o Varnell está em segundo plano.",
  "notify.joined": "{name} entrou como engenheiro",
  "notify.left": "{name} saiu",
  "notify.msgTitle": "Engenheiro",
  "notify.reportBody": "{laps} voltas analisadas. Abra o Varnell para ver.",
  "notify.reportTitle": "Relatório da sessão pronto",
  "notify.sessionEnded": "Relatório da sessão pronto",
  "notify.someone": "Um engenheiro",
  "notify.title": "Notificações",
  "notify.webHint": "Disponível no app instalado (computador e celular).",
});
