// The engineer's message in the game overlay: its text cut to 140 characters and how long its
// kind keeps it on screen.
export type BannerKind = "box" | "push" | "fuel" | "tyres" | "info";

export interface Banner {
  id: number;
  text: string;
  kind: BannerKind;
}

export const kBannerTextLimit = 140;

const kBannerMs: Record<BannerKind, number> = { box: 20_000, push: 8_000, fuel: 12_000, tyres: 12_000, info: 10_000 };

export function bannerKind(kind: unknown): BannerKind {
  return typeof kind === "string" && Object.prototype.hasOwnProperty.call(kBannerMs, kind) ? (kind as BannerKind) : "info";
}

export function bannerDuration(kind: BannerKind): number {
  return kBannerMs[kind];
}

// Cut by code points, so a cut never splits a surrogate pair.
export function bannerText(text: unknown): string {
  if (typeof text !== "string") return "";
  return Array.from(text).slice(0, kBannerTextLimit).join("");
}

export function engineerBanner(id: number, message: unknown): Banner | undefined {
  if (message === null || typeof message !== "object") return undefined;
  const { text, kind } = message as { text?: unknown; kind?: unknown };
  const shown = bannerText(text);
  return shown === "" ? undefined : { id, text: shown, kind: bannerKind(kind) };
}
