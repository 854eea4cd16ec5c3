// "just now" under 5 s, seconds under a minute, then minutes rounded.
import type { Language } from "../settings/defaults";
import { currentLanguage, translate } from "./messages";

export function relativeTime(elapsedMs: number, lang: Language = currentLanguage()): string {
  const seconds = Number.isFinite(elapsedMs) ? Math.max(0, elapsedMs) / 1000 : 0;
  if (seconds < 5) return translate(lang, "time.justNow");
  if (seconds < 60) return translate(lang, "time.secondsAgo", { n: Math.floor(seconds) });
  return translate(lang, "time.minutesAgo", { n: Math.round(seconds / 60) });
}
