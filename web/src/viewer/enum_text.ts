// Enum labels as the user reads them: translated in Portuguese, underscores as spaces.
const kPortuguese: Readonly<Record<string, string>> = {
  UNKNOWN: "DESCONHECIDO",
  TARMAC: "ASFALTO",
  KERB: "ZEBRA",
  DIRT: "TERRA",
  GRASS: "GRAMA",
  SAND: "AREIA",
  SNOW: "NEVE",
  DISCONNECTED: "DESCONECTADO",
  CONNECTING: "CONECTANDO",
  WAITING_FOR_GAME: "AGUARDANDO",
  CONNECTED: "CONECTADO",
  DECRYPTION_ERROR: "ERRO DE DECODIFICAÇÃO",
  UDP_PORT_BUSY: "PORTA OCUPADA",
  CONNECTION_LOST: "CONEXÃO PERDIDA",
  PACKETS_RECEIVED: "PACOTES RECEBIDOS",
  WAITING: "AGUARDANDO",
  LOADING: "CARREGANDO",
  PAUSED: "PAUSADO",
  ON_TRACK: "NA PISTA",
  LAP_RUNNING: "EM VOLTA",
  NONE: "NENHUM",
  LIVE: "AO VIVO",
  REPLAY: "REPLAY",
  DEMO: "DEMO",
  FUEL_TANK: "COM TANQUE",
  NO_FUEL_TANK: "SEM TANQUE (ELÉTRICO)",
  ON: "LIGADO",
  OFF: "DESLIGADO",
};

export type EnumTranslator = (label: string) => string;

export function translateEnum(label: string, lang: string): string {
  if (lang.startsWith("pt") && Object.prototype.hasOwnProperty.call(kPortuguese, label)) return kPortuguese[label] as string;
  return label.replace(/_/g, " ");
}

export function enumTranslator(lang: string): EnumTranslator {
  return (label) => translateEnum(label, lang);
}
