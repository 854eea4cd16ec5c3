// The colour dialog's changes: the current theme (the document's merged over the defaults), a
// preset card chosen, and one frame setting changed.
import type { DashboardDocument, DashboardTheme } from "../../../dashboard/document/types";
import { kThemePresets, type ThemePreset } from "../../../viewer/themes";

export const kDefaultTheme: Readonly<DashboardTheme> = { preset: "carbon", border: "off", borderColor: "", borderWidth: 2 };

export function currentTheme(doc: Pick<DashboardDocument, "theme">): DashboardTheme {
  return { ...kDefaultTheme, ...(doc.theme ?? {}) };
}

// The marked card: the theme's preset, the first one for an unknown id.
export function markedPreset(theme: DashboardTheme): ThemePreset {
  return kThemePresets.find((preset) => preset.id === theme.preset) ?? (kThemePresets[0] as ThemePreset);
}

// A card takes the preset's own frame mode and width, and no frame colour.
export function presetTheme(theme: DashboardTheme, preset: ThemePreset): DashboardTheme {
  return { ...theme, preset: preset.id, border: preset.frame, borderWidth: preset.frameWidth, borderColor: "" };
}

export function frameWidthFrom(value: number | null): number {
  return value === null ? 2 : Math.min(12, Math.max(1, Math.round(value)));
}
