// The seven colour themes of a dashboard, the palette a document applies and the frame rule.
import type { Pair } from "../i18n/names";

export const kPaletteKeys = [
  "screen",
  "panel",
  "border",
  "text",
  "value",
  "label",
  "track",
  "off",
  "tick",
  "grid",
  "dim",
  "fg",
  "overlay",
  "green",
  "red",
  "amber",
  "blue",
  "purple",
  "accent",
] as const;

export type PaletteKey = (typeof kPaletteKeys)[number];
export type Palette = Record<PaletteKey | "white" | "muted", string>;
export type FrameMode = "off" | "accent" | "category";

export interface ThemePreset {
  id: string;
  name: Pair;
  description: Pair;
  frame: FrameMode;
  frameWidth: number;
  radius: number;
  colours: Record<PaletteKey, string>;
}

function colours(list: string): Record<PaletteKey, string> {
  const values = list.split(/\s*;\s*/);
  return Object.fromEntries(kPaletteKeys.map((key, at) => [key, values[at] as string])) as Record<PaletteKey, string>;
}

export const kThemePresets: readonly ThemePreset[] = [
  {
    id: "carbon",
    name: { en: "Carbon", pt: "Carbono" },
    description: {
      en: "Dark panels, white numbers — the classic race display.",
      pt: "Painéis escuros, números brancos — o display clássico de corrida.",
    },
    frame: "off",
    frameWidth: 2,
    radius: 6,
    colours: colours(
      "#050608; #0d1116; #1d242d; #e8edf3; #ffffff; #8a96a6; #1c232b; #1b2129; #4a5563; rgba(255,255,255,.07); #5d6875; #ffffff; rgba(7,9,12,.7); #2fd46b; #ff453a; #ffb020; #3d8bff; #bf7bff; #ff3b30",
    ),
  },
  {
    id: "night",
    name: { en: "Night (OLED)", pt: "Noite (OLED)" },
    description: {
      en: "Pure black, minimal and dim — for dark rooms and OLED screens.",
      pt: "Preto puro, mínimo e discreto — para ambientes escuros e telas OLED.",
    },
    frame: "off",
    frameWidth: 1,
    radius: 4,
    colours: colours(
      "#000000; #000000; #15191e; #d4dae2; #f4f6f8; #6b7684; #14181c; #101316; #3a424c; rgba(255,255,255,.06); #4d5560; #f4f6f8; rgba(0,0,0,.75); #2fd46b; #ff453a; #ffb020; #3d8bff; #bf7bff; #ff453a",
    ),
  },
  {
    id: "day",
    name: { en: "Day (light)", pt: "Dia (claro)" },
    description: {
      en: "Light panels and dark numbers — readable in a bright room or sunlight.",
      pt: "Painéis claros e números escuros — legível em ambiente claro ou ao sol.",
    },
    frame: "off",
    frameWidth: 2,
    radius: 8,
    colours: colours(
      "#e6eaef; #ffffff; #c9d1db; #18202a; #0a0e13; #566273; #dbe1e8; #d5dce4; #9aa5b3; rgba(0,0,0,.09); #7a8595; #0a0e13; rgba(255,255,255,.8); #12a150; #d7261e; #c47400; #1f6fe0; #8a3fd1; #d7261e",
    ),
  },
  {
    id: "paddock",
    name: { en: "Paddock (colourful)", pt: "Paddock (colorido)" },
    description: {
      en: "Black display with a colour frame per data group, like a formula steering wheel.",
      pt: "Display preto com uma moldura colorida por grupo de dados, como um volante de fórmula.",
    },
    frame: "category",
    frameWidth: 3,
    radius: 10,
    colours: colours(
      "#06070a; #0b0d12; #1a1f27; #eef2f6; #ffffff; #a7b1be; #1a1f27; #171b22; #4a5563; rgba(255,255,255,.07); #6a7584; #ffffff; rgba(6,7,10,.75); #27e07a; #ff3d52; #ffc21a; #2e9bff; #c77dff; #00d2be",
    ),
  },
  {
    id: "amber",
    name: { en: "Amber LCD", pt: "LCD âmbar" },
    description: {
      en: "Monochrome amber, like the classic race loggers. Red is kept for warnings.",
      pt: "Âmbar monocromático, como os registradores de corrida clássicos. O vermelho fica para os avisos.",
    },
    frame: "accent",
    frameWidth: 1,
    radius: 2,
    colours: colours(
      "#0a0600; #120b02; #3a2508; #ffb347; #ffc56b; #b27a2c; #2a1a05; #1f1404; #6b4a18; rgba(255,179,71,.1); #8a5f22; #ffd08a; rgba(10,6,0,.75); #ffc56b; #ff5a36; #ffb347; #ffd9a0; #ffcf7a; #ffb347",
    ),
  },
  {
    id: "gt",
    name: { en: "GT Blue", pt: "Azul GT" },
    description: {
      en: "Deep blue panels with cool highlights, like the game menus.",
      pt: "Painéis azul-profundo com destaques frios, como os menus do jogo.",
    },
    frame: "accent",
    frameWidth: 1,
    radius: 10,
    colours: colours(
      "#061020; #0b1a2e; #1b3452; #e6f0ff; #ffffff; #7f9bbd; #10243c; #0e2036; #3b5a80; rgba(160,200,255,.09); #5a7699; #ffffff; rgba(6,16,32,.75); #2fd46b; #ff453a; #ffb020; #46a8ff; #bf7bff; #46a8ff",
    ),
  },
  {
    id: "contrast",
    name: { en: "High contrast", pt: "Alto contraste" },
    description: {
      en: "Black and white with pure colours and thick frames — maximum legibility.",
      pt: "Preto e branco com cores puras e molduras grossas — máxima legibilidade.",
    },
    frame: "accent",
    frameWidth: 2,
    radius: 4,
    colours: colours(
      "#000000; #000000; #ffffff; #ffffff; #ffffff; #ffd400; #333333; #262626; #bbbbbb; rgba(255,255,255,.18); #bbbbbb; #ffffff; rgba(0,0,0,.85); #00ff5a; #ff2d2d; #ffd400; #33a1ff; #d68cff; #ffffff",
    ),
  },
];

export function themePreset(id: unknown): ThemePreset {
  return kThemePresets.find((preset) => preset.id === id) ?? (kThemePresets[0] as ThemePreset);
}

export interface ThemeInput {
  preset?: unknown;
  border?: unknown;
  borderColor?: unknown;
  borderWidth?: unknown;
}

export interface AppliedTheme {
  key: string;
  preset: ThemePreset;
  palette: Palette;
  frame: { mode: FrameMode; colour: string; width: number };
}

function frameMode(value: unknown): FrameMode {
  return value === "accent" || value === "category" ? value : "off";
}

// The document's theme merged over the defaults.
export function applyTheme(theme: ThemeInput | undefined): AppliedTheme {
  const preset = themePreset(theme?.preset ?? "carbon");
  const palette: Palette = { ...preset.colours, white: preset.colours.fg, muted: preset.colours.label };
  const borderColor = typeof theme?.borderColor === "string" && theme.borderColor !== "" ? theme.borderColor : palette.accent;
  const width = typeof theme?.borderWidth === "number" && Number.isFinite(theme.borderWidth) && theme.borderWidth !== 0 ? theme.borderWidth : 2;
  return {
    key: preset.id,
    preset,
    palette,
    frame: { mode: frameMode(theme?.border), colour: resolveColour(borderColor, palette), width: Math.min(12, Math.max(1, width)) },
  };
}

// "$" + a palette key is that palette colour; anything else is kept as written.
export function resolveColour(value: unknown, palette: Palette): string {
  if (typeof value !== "string") return "";
  if (!value.startsWith("$")) return value;
  const key = value.slice(1);
  return Object.prototype.hasOwnProperty.call(palette, key) ? palette[key as keyof Palette] : value;
}

export interface CssTarget {
  setProperty(name: string, value: string): void;
}

// Every palette key as the page-wide variable "--t-" + key.
export function publishPalette(palette: Palette, target: CssTarget): void {
  for (const [key, value] of Object.entries(palette)) target.setProperty(`--t-${key}`, value);
}

const kGroupColours: Readonly<Record<string, PaletteKey | null>> = {
  Decoration: null,
  RPM: "red",
  Gear: "red",
  Engine: "red",
  Transmission: "red",
  Speed: "blue",
  Motion: "blue",
  "G-Force": "blue",
  Road: "blue",
  Suspension: "blue",
  Steering: "blue",
  Timing: "purple",
  Delta: "purple",
  Session: "purple",
  Analytics: "purple",
  Fuel: "amber",
  Strategy: "amber",
  Tires: "green",
  Surface: "green",
};

// Widget categories whose frame colour follows the registry category of the channel shown.
export const kChannelGroupCategories = new Set(["Essentials", "Charts", "Extended", "Generic", "Diagnostics", "Analytics", "Vehicle", "Flags"]);

export function groupColour(group: string, palette: Palette): string | undefined {
  if (!Object.prototype.hasOwnProperty.call(kGroupColours, group)) return palette.accent;
  const key = kGroupColours[group];
  return key ? palette[key] : undefined;
}

// The frame colour of a widget, or undefined for none. `group` is the data group (the channel's
// registry category for the categories above, else the widget's own category).
export function frameColour(theme: AppliedTheme, category: string, group: string): string | undefined {
  if (theme.frame.mode === "off") return undefined;
  if (theme.frame.mode === "accent") return category === "Decoration" ? undefined : theme.frame.colour;
  return groupColour(group, theme.palette);
}
