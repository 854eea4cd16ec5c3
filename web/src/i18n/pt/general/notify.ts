// Notificações do sistema.
import { family } from "../../table";

export default family("notify", {
  bestLap: "{time}",
  bestTitle: "Nova melhor volta",
  connBody: "O Varnell está tentando reconectar.",
  connectionLost: "Conexão perdida",
  connTitle: "Conexão com o jogo perdida",
  denied: "As notificações do Varnell estão bloqueadas nas configurações do sistema.",
  driverLink: "Ligação com o piloto",
  driverLost: "Ligação com o piloto perdida",
  driverLostBody: "Reconectando…",
  enabled: "Me avise enquanto o app estiver em segundo plano",
  engineerMessage: "Mensagens do engenheiro",
  engineers: "Engenheiros entrando e saindo",
  hint: "Escolha quais eventos mostram uma notificação.",
  joined: "{name} entrou como engenheiro",
  left: "{name} saiu",
  msgTitle: "Engenheiro",
  reportBody: "{laps} voltas analisadas. Abra o Varnell para ver.",
  reportTitle: "Relatório da sessão pronto",
  sessionEnded: "Sessão encerrada",
  someone: "Um engenheiro",
  title: "Notificações",
  webHint: "No navegador, as notificações só aparecem enquanto esta página estiver aberta.",
});
