// Avisos rápidos.
import type { Table } from "../../table";

export default (): Table => ({
  "toast.connected": "Conectado ao {game}",
  "toast.connectionLost": "Telemetria do {game} perdida — reconectando",
  "toast.copied": "Copiado",
  "toast.gameDetected": "{game} detectado — mostrando os painéis dele.",
  "toast.lapCompleted": "Volta {n}: {time}",
  "toast.packetDetected": "Pacote {p} detectado",
  "toast.psFound": "PlayStation encontrado em {ip}",
  "toast.psNotFound": "Nenhum PlayStation encontrado. O GT7 está rodando na mesma rede?",
  "toast.recordingStarted": "Gravação iniciada",
  "toast.recordingStopped": "Gravação salva",
  "toast.referenceUpdated": "Volta de referência atualizada ({time})",
  "toast.saved": "Salvo",
  "toast.sessionEnded": "Sessão encerrada: relatório de pilotagem pronto ({laps} voltas).",
  "toast.trackIdentified": "Pista identificada: {name}",
  "toast.trackLearned": "Mapa da pista aprendido",
  "toast.trackProbable": "Provavelmente {name} — confirmado após uma volta completa",
});
