// Applying a colour theme to a document, the nodes' own colours it can clear, and the count of
// nodes that have such colours (which the colour dialog shows before clearing them).
import { fieldDefault, lookupWidget, rendererById } from "../catalogue";
import { layoutScreen } from "../document/layout";
import type { CarProfile, DashboardDocument, DashboardScreen, DashboardTheme, Options, WidgetNode } from "../document/types";
import type { Clock } from "./selection";

export const kColourStyleKeys = ["textColor", "valueColor", "labelColor", "background", "backgroundOpacity", "borderColor", "borderWidth", "glowColor"] as const;
const kColourOptionEndings = ["color", "colour", "colors", "colours", "background", "stops"];

export function isColourOptionKey(key: string): boolean {
  const lower = key.toLowerCase();
  return kColourOptionEndings.some((ending) => lower.endsWith(ending));
}

const has = (options: Options, key: string) => Object.prototype.hasOwnProperty.call(options, key);

// The option's value when the node does not set it: the catalogue entry's, else its renderer's.
function catalogueDefault(node: WidgetNode, key: string): unknown {
  const entry = lookupWidget(node.type);
  if (entry === undefined) return undefined;
  return has(entry.defaultConfig, key) ? entry.defaultConfig[key] : fieldDefault(rendererById(entry.renderer), key);
}

export function hasCustomColours(node: WidgetNode): boolean {
  if (kColourStyleKeys.some((key) => has(node.style, key))) return true;
  return Object.keys(node.config).some((key) => isColourOptionKey(key) && JSON.stringify(node.config[key]) !== JSON.stringify(catalogueDefault(node, key)));
}

function allScreens(doc: DashboardDocument): DashboardScreen[] {
  return [...doc.screens, ...doc.profiles.flatMap((profile) => profile.screens)];
}

// The nodes of every screen (the profiles' too) with a colour style key, or a colour option
// that differs from the catalogue default.
export function customColourCount(doc: DashboardDocument): number {
  let count = 0;
  for (const screen of allScreens(doc)) for (const node of screen.nodes) if (hasCustomColours(node)) ++count;
  return count;
}

function withoutKeys(options: Options, drop: (key: string) => boolean): Options {
  if (!Object.keys(options).some(drop)) return options;
  return Object.fromEntries(Object.entries(options).filter(([key]) => !drop(key)));
}

function plainColours(node: WidgetNode): WidgetNode {
  const style = withoutKeys(node.style, (key) => (kColourStyleKeys as readonly string[]).includes(key));
  const config = withoutKeys(node.config, isColourOptionKey);
  return style === node.style && config === node.config ? node : { ...node, style, config };
}

function recoloured(screen: DashboardScreen, clear: boolean): DashboardScreen {
  const nodes = clear ? screen.nodes.map(plainColours) : screen.nodes;
  const unchanged = screen.background === "" && nodes.every((node, at) => node === screen.nodes[at]);
  return unchanged ? screen : { ...screen, background: "", nodes };
}

const sameTheme = (a: DashboardTheme | undefined, b: DashboardTheme) =>
  a !== undefined && a.preset === b.preset && a.border === b.border && a.borderColor === b.borderColor && a.borderWidth === b.borderWidth;

// The document's theme; every screen (the profiles' too) loses its own background, and with
// `clear` every node its colour style keys and colour options.
export function applyTheme(clock: Clock, doc: DashboardDocument, _at: number, theme: DashboardTheme, clear: boolean): DashboardDocument {
  const screens = doc.screens.map((screen) => recoloured(screen, clear));
  const profiles = doc.profiles.map((profile): CarProfile => {
    const own = profile.screens.map((screen) => recoloured(screen, clear));
    return own.every((screen, at) => screen === profile.screens[at]) ? profile : { ...profile, screens: own };
  });
  const same = sameTheme(doc.theme, theme) && screens.every((screen, at) => screen === doc.screens[at]) && profiles.every((profile, at) => profile === doc.profiles[at]);
  if (same) return doc;
  // Clearing options changes no rectangle; the layout pass keeps the rule that every changed
  // screen goes through it.
  return {
    ...doc,
    theme: { ...theme },
    screens: screens.map((screen) => layoutScreen(screen, doc.canvas)),
    profiles,
    updatedAt: clock(),
  };
}
