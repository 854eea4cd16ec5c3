// A version's time as the version dialog shows it: for today the hours and minutes as two
// digits in the language's form; for another day the day, the abbreviated month and the time.
import type { Language } from "../../../settings/defaults";

export function versionTime(at: number, now: number, lang: Language): string {
  const when = new Date(at);
  const today = new Date(now);
  const time = when.toLocaleTimeString(lang, { hour: "2-digit", minute: "2-digit" });
  const sameDay = when.getFullYear() === today.getFullYear() && when.getMonth() === today.getMonth() && when.getDate() === today.getDate();
  if (sameDay) return time;
  const day = String(when.getDate()).padStart(2, "0");
  const month = when.toLocaleDateString(lang, { month: "short" }).replace(/\.$/, "");
  return `${day} ${month} ${time}`;
}
