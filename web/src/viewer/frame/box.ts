// The widget's box drawn from its resolved style, one CSS property at a time: a document's
// colours and fonts can set only the property they are written for.
import type { ResolvedStyle } from "../style";

export function fontStack(family: string): string {
  const own = family.replace(/["\\]/g, "").trim();
  const names = [own, "Barlow Condensed", "Inter"].filter((name, at, all) => name !== "" && all.indexOf(name) === at);
  return `${names.map((name) => `"${name}"`).join(", ")}, system-ui, sans-serif`;
}

export function boxShadow(style: ResolvedStyle): string {
  const parts: string[] = [];
  if (style.glow > 0) parts.push(`0 0 ${style.glow}px ${style.glowColor}`);
  if (style.shadow > 0) parts.push(`0 ${Math.round(style.shadow / 3)}px ${style.shadow}px rgba(0, 0, 0, 0.55)`);
  return parts.length === 0 ? "none" : parts.join(", ");
}

export function backgroundAlpha(style: ResolvedStyle, bgScale: number): number {
  return Math.min(1, Math.max(0, style.backgroundOpacity * bgScale));
}

export function applyBox(box: HTMLElement, background: HTMLElement, style: ResolvedStyle, bgScale: number): void {
  const set = (property: string, value: string) => box.style.setProperty(property, value);
  set("padding", `${Math.max(0, style.padding)}px`);
  set("border-radius", `${Math.max(0, style.borderRadius)}px`);
  set("border-style", style.borderWidth > 0 ? "solid" : "none");
  set("border-width", `${Math.max(0, style.borderWidth)}px`);
  set("border-color", style.borderColor);
  set("text-align", style.textAlign);
  set("font-family", fontStack(style.fontFamily));
  set("font-weight", String(style.fontWeight));
  set("letter-spacing", `${style.letterSpacing}px`);
  set("line-height", String(style.lineHeight));
  set("text-transform", style.textTransform);
  set("color", style.textColor);
  set("box-shadow", boxShadow(style));
  background.style.setProperty("background-color", style.background === "transparent" ? "transparent" : style.background);
  background.style.setProperty("opacity", String(backgroundAlpha(style, bgScale)));
}
