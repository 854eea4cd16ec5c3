// The settings document with its defaults, key by key in the order the document is written.
export type Language = "en" | "pt-BR";

export interface EngineSettings {
  slipDeadZoneMs: number;
  wheelspinThreshold: number;
  lockupThreshold: number;
  fuelWindow: number;
  excludeInvalidLaps: boolean;
  gSmoothing: string;
  referenceMode: string;
  defaultSectors: number[];
  heartbeatIntervalMs: number;
  autoReconnect: boolean;
  engineerEnabled: boolean;
  engineerLevel: string;
}

export interface StudyPanel {
  id: string;
  type: "laps" | "map" | "chart" | "minimap" | "gg";
  w: number;
  h: number;
  laps?: string;
  lines?: string;
  channel?: string;
  strips?: boolean;
}

export interface PitLoss {
  key: string;
  trackName: string;
  seconds: number;
  stops: number;
  sessions: string[];
  at: number;
}

export interface ManualPitLoss {
  key: string;
  trackName: string;
  seconds: number;
  at: number;
}

export interface AppSettings {
  language: Language;
  units: { speed: string; temperature: string; pressure: string };
  psIp: string;
  packetMode: string;
  autoConnect: boolean;
  wizardDone: boolean;
  tourDone: number;
  termsAccepted: number;
  uiScale: number;
  theme: string;
  antialias: boolean;
  viewerFps: number;
  viewerFit: string;
  viewerRotate: string;
  viewerNav: string;
  defaultScreen: number;
  lastScreen: number;
  fullscreenMonitor: number | null;
  fullscreenStyle: string;
  alertsMuted: boolean;
  showSingleSource: boolean;
  technical: boolean;
  favorites: string[];
  recent: string[];
  autoRecord: boolean;
  librarySyncSource: string;
  retentionDays: number;
  engine: EngineSettings;
  game: string;
  gameAuto: boolean;
  gameConn: { f1Port: number; forzaPort: number; acIp: string };
  editor: { grid: boolean; snap: boolean; gridSize: number };
  shortcuts: { screens: string[]; next: string; prev: string; overlayToggle: string; overlayEdit: string };
  remote: { name: string; beep: boolean; followScreen: boolean };
  engineerDesk: { screen: number; analysis: boolean };
  driverColors: string[];
  trackLayout: StudyPanel[];
  trackBench: Record<string, unknown>[];
  studyChart: boolean;
  overlay: {
    enabled: boolean;
    screen: number;
    bgOpacity: number;
    gameOpacity: number;
    phone: boolean;
    phoneKey: string;
  };
  pitwall: { windows: string[]; reopen: boolean };
  pitLosses: PitLoss[];
  pitLossManual: ManualPitLoss[];
  floatPos: Record<string, { x: number; y: number }>;
  voice: { output: string; volume: number; lang: string; max: { enabled: boolean; comments: boolean } };
  notify: {
    enabled: boolean;
    kinds: {
      engineerMessage: boolean;
      engineers: boolean;
      driverLink: boolean;
      sessionEnded: boolean;
      bestLap: boolean;
      connectionLost: boolean;
    };
  };
}

// "pt-BR" for any Portuguese browser language, else "en".
export function languageFor(browserLanguage: unknown): Language {
  return typeof browserLanguage === "string" && browserLanguage.toLowerCase().startsWith("pt") ? "pt-BR" : "en";
}

export const kDriverColors = ["#ff453a", "#3d8bff", "#ffb020", "#2fd46b", "#bf7bff", "#2fd8d0", "#ff7ac8", "#e8e8e8"];

export function defaultEngineSettings(): EngineSettings {
  return {
    slipDeadZoneMs: 3,
    wheelspinThreshold: 0.15,
    lockupThreshold: -0.2,
    fuelWindow: 3,
    excludeInvalidLaps: true,
    gSmoothing: "medium",
    referenceMode: "best",
    defaultSectors: [1 / 3, 2 / 3],
    heartbeatIntervalMs: 5000,
    autoReconnect: true,
    engineerEnabled: false,
    engineerLevel: "normal",
  };
}

export function defaultTrackLayout(): StudyPanel[] {
  return [
    { id: "laps", type: "laps", w: 3, h: 5 },
    { id: "chart", type: "chart", w: 9, h: 5, channel: "speedGap", strips: true },
    { id: "mini", type: "minimap", w: 3, h: 4 },
    { id: "map", type: "map", w: 9, h: 9, laps: "both", lines: "styles" },
    { id: "gg", type: "gg", w: 3, h: 5 },
  ];
}

// A fresh document of defaults: callers may change it.
export function defaultSettings(browserLanguage?: unknown): AppSettings {
  return {
    language: languageFor(browserLanguage),
    units: { speed: "kmh", temperature: "c", pressure: "psi" },
    psIp: "",
    packetMode: "AUTO",
    autoConnect: true,
    wizardDone: false,
    tourDone: 0,
    termsAccepted: 0,
    uiScale: 1,
    theme: "dark",
    antialias: true,
    viewerFps: 60,
    viewerFit: "fill",
    viewerRotate: "adapt",
    viewerNav: "auto",
    defaultScreen: -1,
    lastScreen: 0,
    fullscreenMonitor: null,
    fullscreenStyle: "fullscreen",
    alertsMuted: false,
    showSingleSource: true,
    technical: false,
    favorites: ["gear.large", "rpm.bar", "shift.lights", "delta.number", "map.simple"],
    recent: [],
    autoRecord: false,
    librarySyncSource: "",
    retentionDays: 0,
    engine: defaultEngineSettings(),
    game: "gt7",
    gameAuto: true,
    gameConn: { f1Port: 20777, forzaPort: 5300, acIp: "" },
    editor: { grid: true, snap: true, gridSize: 8 },
    shortcuts: {
      screens: ["1", "2", "3", "4"],
      next: "ArrowRight",
      prev: "ArrowLeft",
      overlayToggle: "Ctrl+Shift+O",
      overlayEdit: "Ctrl+Shift+E",
    },
    remote: { name: "", beep: false, followScreen: true },
    engineerDesk: { screen: 0, analysis: true },
    driverColors: [...kDriverColors],
    trackLayout: defaultTrackLayout(),
    trackBench: [],
    studyChart: true,
    overlay: { enabled: false, screen: -1, bgOpacity: 1, gameOpacity: 0.55, phone: false, phoneKey: "" },
    pitwall: { windows: [], reopen: true },
    pitLosses: [],
    pitLossManual: [],
    floatPos: {},
    voice: { output: "app", volume: 0.9, lang: "pt-BR", max: { enabled: false, comments: true } },
    notify: {
      enabled: true,
      kinds: {
        engineerMessage: true,
        engineers: true,
        driverLink: true,
        sessionEnded: true,
        bestLap: true,
        connectionLost: true,
      },
    },
  };
}
