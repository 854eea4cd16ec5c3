// The dashboard document of one game: its screens of widgets, alerts, theme and canvas size.
// Stored by the back end as one JSON text that only the web interface reads.

export type RuleOp = ">" | ">=" | "<" | "<=" | "==" | "!=" | "between" | "true" | "false";
export const kRuleOps: readonly RuleOp[] = [">", ">=", "<", "<=", "==", "!=", "between", "true", "false"];

export interface RuleActions {
  textColor?: string;
  background?: string;
  borderColor?: string;
  opacity?: number;
  flash?: boolean;
  pulse?: boolean;
  hide?: boolean;
  show?: boolean;
}

// The condition rules and alerts share: a channel compared with a value or another channel.
export interface Condition {
  channel: string;
  op: RuleOp;
  value: number;
  value2: number;
  valueChannel?: string;
  abs?: boolean;
}

export interface StyleRule extends Condition {
  id: string;
  enabled: boolean;
  actions: RuleActions;
}

export type Options = Record<string, unknown>;

export interface WidgetNode {
  id: string;
  type: string;
  name: string;
  x: number;
  y: number;
  width: number;
  height: number;
  rotation: number;
  zIndex: number;
  locked: boolean;
  hidden: boolean;
  parentId: string | null;
  config: Options;
  style: Options;
  value: Options;
  behavior: Options;
  rules: StyleRule[];
}

export interface AltRect {
  x: number;
  y: number;
  width: number;
  height: number;
  hidden?: true;
}

export type TemplateId = "race" | "qualifying" | "engineering" | "strategy" | "gameOverlay" | "streamOverlay";

export interface DashboardScreen {
  id: string;
  name: string;
  nodes: WidgetNode[];
  background: string;
  templateId: string;
  alt?: Record<string, AltRect>;
}

export interface DashboardAlert extends Condition {
  id: string;
  name: string;
  enabled: boolean;
  message: string;
  severity: "warning" | "critical";
  sound: boolean;
  showSec?: number;
}

export interface CarProfile {
  carCode: number;
  screens: DashboardScreen[];
}

export interface DashboardTheme {
  preset: string;
  border: "off" | "accent" | "category";
  borderColor: string;
  borderWidth: number;
}

export interface Canvas {
  width: number;
  height: number;
}

export interface DashboardDocument {
  schemaVersion: 1;
  name: string;
  canvas: Canvas;
  theme?: DashboardTheme;
  screens: DashboardScreen[];
  alerts: DashboardAlert[];
  profiles: CarProfile[];
  updatedAt: number;
}

export interface ScreenFile {
  schemaVersion: 1;
  kind: "orvane7-screen";
  canvas: Canvas;
  screen: DashboardScreen;
}

export type ParseResult<T> = { ok: true; warnings: string[]; value: T } | { ok: false; error: string };

export const kScreenCount = 6;
export const kRegularScreens = 4;
export const kScreenFileKind = "orvane7-screen";
