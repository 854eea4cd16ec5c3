// Avisos rápidos.
import { family } from "../../table";

export default family("toast", {
  connected: "Conectado ao {game}",
  connectionLost: "Telemetria do {game} perdida — reconectando",
  copied: "Copiado",
  gameDetected: "{game} detectado — mostrando os painéis dele.",
  lapCompleted: "Volta {n}: {time}",
  packetDetected: "Pacote {p} detectado",
  psFound: "PlayStation encontrado em {ip}",
  psNotFound: "Nenhum PlayStation encontrado. O GT7 está rodando na mesma rede?",
  recordingStarted: "Gravação iniciada",
  recordingStopped: "Gravação salva",
  referenceUpdated: "Volta de referência atualizada ({time})",
  saved: "Salvo",
  trackIdentified: "Pista identificada: {name}",
  trackLearned: "Mapa da pista aprendido",
  trackProbable: "Provavelmente {name} — confirmado após uma volta completa",
});
