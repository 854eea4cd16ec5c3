// A colour at a position along a list of colours, mixed channel by channel.
export function parseHex(colour: string): [number, number, number] | undefined {
  const match = /^#([0-9a-f]{6})$/i.exec(colour.trim());
  if (!match) return undefined;
  const value = Number.parseInt(match[1] as string, 16);
  return [(value >> 16) & 255, (value >> 8) & 255, value & 255];
}

function hex(channels: readonly number[]): string {
  return `#${channels.map((channel) => Math.round(channel).toString(16).padStart(2, "0")).join("")}`;
}

// `fallback` (the palette's track colour) for a non-finite position or an empty list. Colours
// that are not six-digit hex are taken as they are, the nearer one winning.
export function rampColour(colours: readonly string[], position: number, fallback: string): string {
  if (!Number.isFinite(position) || colours.length === 0) return fallback;
  if (colours.length === 1) return colours[0] as string;
  const p = Math.min(1, Math.max(0, position)) * (colours.length - 1);
  const at = Math.min(colours.length - 2, Math.floor(p));
  const fraction = p - at;
  const from = colours[at] as string;
  const to = colours[at + 1] as string;
  const a = parseHex(from);
  const b = parseHex(to);
  if (!a || !b) return fraction < 0.5 ? from : to;
  return hex(a.map((channel, index) => channel + ((b[index] as number) - channel) * fraction));
}

// A six-digit hex colour at an opacity, as rgba(); other colours as they are.
export function withAlpha(colour: string, alpha: number): string {
  const rgb = parseHex(colour);
  return rgb ? `rgba(${rgb[0]}, ${rgb[1]}, ${rgb[2]}, ${Math.min(1, Math.max(0, alpha)).toFixed(3)})` : colour;
}
