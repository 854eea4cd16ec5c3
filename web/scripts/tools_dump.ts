// The Tools page's dump kinds: what its pure parts make of a setup value, a calculator's or the
// planner's input, a stints answer or a lap-time text.
import type { Language } from "../src/settings/defaults";
import { formatSetupValue, setupLabel } from "../src/setups/setup_items";

// setup-item KEY VALUE LANG: {label, text} as every setup table shows the value.
export function dumpSetupItem(args: string[]): unknown {
  const [key, value, lang] = args;
  if (key === undefined || value === undefined) return undefined;
  const language: Language = lang === "pt-BR" ? "pt-BR" : "en";
  return { label: setupLabel(key, language), text: formatSetupValue(key, Number(value)) };
}
