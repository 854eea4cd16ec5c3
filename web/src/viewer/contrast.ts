// Text on a coloured cell: the theme's dark or its light text colour, whichever stands out
// more against every colour of the cell (WCAG contrast); plain black or white where neither
// reaches 4.5:1, which one of the two always does.
import { parseHex } from "./ramp";
import type { Palette } from "./themes";

export const kMinTextContrast = 4.5;

function channel(value: number): number {
  const c = value / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

// 0 (black) to 1 (white); none for a colour that is not six-digit hex.
export function relativeLuminance(colour: string): number | undefined {
  const rgb = parseHex(colour);
  if (!rgb) return undefined;
  return 0.2126 * channel(rgb[0]) + 0.7152 * channel(rgb[1]) + 0.0722 * channel(rgb[2]);
}

// 1 to 21; none when either colour is not six-digit hex.
export function contrastRatio(a: string, b: string): number | undefined {
  const la = relativeLuminance(a);
  const lb = relativeLuminance(b);
  if (la === undefined || lb === undefined) return undefined;
  return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05);
}

// The darkest and the lightest of the theme's own text and surface colours.
export function themeTextColours(palette: Palette): { dark: string; light: string } {
  const candidates = [palette.screen, palette.panel, palette.text, palette.value, palette.fg].filter((colour) => relativeLuminance(colour) !== undefined);
  const sorted = candidates.sort((a, b) => (relativeLuminance(a) as number) - (relativeLuminance(b) as number));
  return { dark: sorted[0] ?? "#000000", light: sorted[sorted.length - 1] ?? "#ffffff" };
}

// The worst contrast of `text` against any of `cell`'s colours (those it can read).
function worstContrast(text: string, cell: readonly string[]): number {
  let worst = Number.POSITIVE_INFINITY;
  for (const colour of cell) {
    const ratio = contrastRatio(text, colour);
    if (ratio !== undefined) worst = Math.min(worst, ratio);
  }
  return worst;
}

// The text colour for a cell painted in `cell` (one colour, or the stops of a gradient);
// the theme's text colour when no colour of the cell can be read.
export function textOnColour(cell: readonly string[], palette: Palette): string {
  if (!cell.some((colour) => relativeLuminance(colour) !== undefined)) return palette.text;
  const { dark, light } = themeTextColours(palette);
  const onDark = worstContrast(light, cell);
  const onLight = worstContrast(dark, cell);
  const best = onDark >= onLight ? light : dark;
  if (Math.max(onDark, onLight) >= kMinTextContrast) return best;
  return worstContrast("#ffffff", cell) >= worstContrast("#000000", cell) ? "#ffffff" : "#000000";
}
