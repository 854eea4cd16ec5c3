// Template screens and the default document of a game in a language.
import { pick } from "../../i18n/names";
import { translate } from "../../i18n/messages";
import { gameById, gameFillsChannel, type GameId } from "../../registry";
import type { Language } from "../../settings/defaults";
import { availableForGame, lookupWidget, newNode } from "../catalogue";
import type { Canvas, DashboardAlert, DashboardDocument, DashboardScreen, TemplateId, WidgetNode } from "../document/types";
import { newId } from "../uuid";
import { kDefaultAlerts } from "./alerts";
import { gameFeatures } from "./features";
import { kLayouts } from "./layouts";
import type { TemplatePlace } from "./types";

export const kTemplateIds: readonly TemplateId[] = ["race", "qualifying", "engineering", "strategy", "gameOverlay", "streamOverlay"];
const kDesign: Canvas = { width: 1920, height: 1080 };

export function defaultScreenNames(lang: Language): string[] {
  return kTemplateIds.map((_, at) => translate(lang, `screen.default.${at}`));
}

function layoutFor(kind: TemplateId, game: string): readonly TemplatePlace[] {
  if (kind === "race" && gameFeatures(game).simRaceTemplate) return kLayouts.simRace;
  return kLayouts[kind];
}

function placeNode(place: TemplatePlace, lang: Language, game: string): WidgetNode | undefined {
  for (const type of place.types) {
    const entry = lookupWidget(type);
    if (!entry || !availableForGame(entry, game)) continue;
    const node = newNode(entry, place.x, place.y, pick(entry.name, lang));
    node.width = place.width;
    node.height = place.height;
    if (place.config) node.config = { ...node.config, ...structuredClone(place.config) };
    if (place.style) node.style = structuredClone(place.style) as Record<string, unknown>;
    if (place.value) node.value = structuredClone(place.value) as Record<string, unknown>;
    return node;
  }
  return undefined;
}

export function templateScreen(position: number, lang: Language, game: string): DashboardScreen {
  const kind = kTemplateIds[position] ?? "race";
  const nodes: WidgetNode[] = [];
  for (const place of layoutFor(kind, game)) {
    const node = placeNode(place, lang, game);
    if (node === undefined) continue;
    node.zIndex = nodes.length + 1;
    nodes.push(node);
  }
  return {
    id: newId(),
    name: translate(lang, `screen.default.${position}`),
    nodes,
    background: position >= 4 ? "transparent" : "",
    templateId: kind,
  };
}

// The same screen for another canvas; rounding is left to the layout invariants.
export function templateScreenFor(position: number, lang: Language, canvas: Canvas, game: string): DashboardScreen {
  const screen = templateScreen(position, lang, game);
  if (canvas.width === kDesign.width && canvas.height === kDesign.height) return screen;
  const sx = canvas.width / kDesign.width;
  const sy = canvas.height / kDesign.height;
  screen.nodes = screen.nodes.map((node) => ({ ...node, x: node.x * sx, width: node.width * sx, y: node.y * sy, height: node.height * sy }));
  return screen;
}

export function gameShortName(game: string): string {
  return gameById(game)?.short ?? game.toUpperCase();
}

export function defaultAlerts(lang: Language, game: string): DashboardAlert[] {
  const short = gameShortName(game).toUpperCase();
  return kDefaultAlerts
    .filter((entry) => gameFillsChannel(game as GameId, entry.channel))
    .map(({ name, enabled, channel, op, value, abs, message, severity, showSec }) => {
      // Fields in the order a stored alert is read back in.
      const alert: DashboardAlert = { id: newId(), name, enabled, channel, op, value, value2: 0 } as DashboardAlert;
      if (abs !== undefined) alert.abs = abs;
      Object.assign(alert, { message: pick(message(short), lang), severity, sound: false });
      if (showSec !== undefined) alert.showSec = showSec;
      return alert;
    });
}

export function defaultDashboard(lang: Language, game: string): DashboardDocument {
  return {
    schemaVersion: 1,
    name: `My ${gameShortName(game)} Dashboard`,
    canvas: { ...kDesign },
    screens: kTemplateIds.map((_, at) => templateScreen(at, lang, game)),
    alerts: defaultAlerts(lang, game),
    profiles: [],
    updatedAt: Date.now(),
  };
}
