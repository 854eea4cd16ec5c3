// The voice section's rules: when the Discord bot stays on, Max's status line, the
// microphone's error keys and the Discord state line.
import { isRecord } from "../../host/types";

export interface EnableInputs {
  engineerEnabled: boolean;
  maxEnabled: boolean;
  output: string;
}

// The bot runs exactly while someone (the engineer or Max) talks through Discord.
export function discordWanted(s: EnableInputs): boolean {
  return (s.engineerEnabled || s.maxEnabled) && s.output === "discord";
}

export function micErrorKey(name: string): string {
  if (name === "NotAllowedError" || name === "SecurityError") return "max.micError";
  if (name === "NotFoundError" || name === "OverconstrainedError") return "max.micMissing";
  if (name === "NotReadableError" || name === "AbortError") return "max.micBusy";
  return "max.micFailed";
}

export interface MaxLineInputs {
  model: string;
  got: number;
  total: number;
  error: string | null;
  hearError: string | null;
  listening: boolean;
}

export interface MaxLine {
  key: string;
  values?: Record<string, number>;
  warning: boolean;
  retry?: boolean;
}

// Max's status line while he is on; null for a model state with no line.
export function maxStatusLine(state: MaxLineInputs, inDiscord: boolean): MaxLine | null {
  if (state.model === "downloading") {
    const pct = state.total > 0 ? Math.round((state.got / state.total) * 100) : 0;
    return { key: "max.model.downloading", values: { pct }, warning: false };
  }
  if (state.model === "error") return { key: "max.model.error", warning: true, retry: true };
  if (state.model !== "ready") return null;
  if (inDiscord) return { key: "max.inDiscord", warning: false };
  if (state.error !== null) return { key: micErrorKey(state.error), warning: true };
  if (state.hearError !== null) return { key: "max.hearError", warning: true };
  return { key: state.listening ? "max.listening" : "max.starting", warning: false };
}

// The state line of a Discord status answer.
export function discordLineKey(status: unknown): string {
  if (!isRecord(status) || status.enabled !== true) return "discord.state.off";
  const bot = isRecord(status.bot) ? status.bot : {};
  switch (bot.state) {
    case "connecting":
      return "discord.state.connecting";
    case "waiting":
      if (bot.servers === 0) return "discord.state.noServer";
      return bot.error === "voice" ? "discord.err.voice" : "discord.state.waiting";
    case "inVoice":
      return "discord.state.inVoice";
    case "error":
      return bot.error === "invalidToken" ? "discord.err.invalidToken" : "discord.err.other";
    default:
      return "discord.state.off";
  }
}

// The error key of a failed Discord request, by its text.
export function discordErrorKey(text: string): string {
  if (text.includes("invalidToken")) return "discord.err.invalidToken";
  if (text.includes("network")) return "discord.err.network";
  return "discord.err.other";
}

export const kMinTokenLength = 30;
export const tokenReady = (token: string) => token.trim().length >= kMinTokenLength;

export const kQuestionGroups: readonly [string, number][] = [
  ["times", 6],
  ["fuel", 5],
  ["race", 6],
  ["car", 6],
  ["pit", 4],
  ["control", 3],
];

// The error toast of a failed test: the step, then any further fields as name=value.
export function testFailureText(answer: Record<string, unknown>, lead: string): string {
  const extra = Object.entries(answer)
    .filter(([name]) => name !== "ok" && name !== "step")
    .map(([name, value]) => `${name}=${typeof value === "string" ? value : JSON.stringify(value)}`);
  return `${lead} (${String(answer.step ?? "")}${extra.length > 0 ? `; ${extra.join(" ")}` : ""})`;
}
