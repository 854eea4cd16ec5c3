// The voice section's rules: the Discord enable rule, Max's status line, the microphone and
// Discord error keys, the state line, the token length and the test failure's text.
import { describe, expect, it } from "vitest";

import { discordErrorKey, discordLineKey, discordWanted, maxStatusLine, micErrorKey, testFailureText, tokenReady } from "../../src/pages/settings/voice_rules";

describe("the voice section's rules", () => {
  it.each<[boolean, boolean, string, boolean, string]>([
    [false, true, "discord", true, "engineer off, Max on, Discord output: the bot stays on"],
    [false, false, "discord", false, "both off: the bot goes off"],
    [true, false, "discord", true, "the engineer in Discord"],
    [true, true, "app", false, "the voice in the app"],
  ])("enable rule engineer=%j max=%j output=%j → %j (%s)", (engineerEnabled, maxEnabled, output, wanted) => {
    expect(discordWanted({ engineerEnabled, maxEnabled, output })).toBe(wanted);
  });

  it.each<[string, string]>([
    ["NotAllowedError", "max.micError"],
    ["SecurityError", "max.micError"],
    ["NotFoundError", "max.micMissing"],
    ["OverconstrainedError", "max.micMissing"],
    ["NotReadableError", "max.micBusy"],
    ["AbortError", "max.micBusy"],
    ["TypeError", "max.micFailed"],
    ["", "max.micFailed"],
  ])("microphone error %j → %s", (name, key) => {
    expect(micErrorKey(name)).toBe(key);
  });

  it.each<[unknown, string, string]>([
    [{ configured: true, enabled: true, bot: { state: "waiting", servers: 0, error: "voice" } }, "discord.state.noServer", "the server count first"],
    [{ enabled: true, bot: { state: "waiting", servers: 2, error: "voice" } }, "discord.err.voice", "the voice error"],
    [{ enabled: true, bot: { state: "waiting", servers: 2 } }, "discord.state.waiting", "waiting"],
    [{ enabled: true, bot: { state: "connecting" } }, "discord.state.connecting", "connecting"],
    [{ enabled: true, bot: { state: "inVoice", channel: "Pit" } }, "discord.state.inVoice", "in a channel"],
    [{ enabled: true, bot: { state: "error", error: "invalidToken" } }, "discord.err.invalidToken", "a refused token"],
    [{ enabled: true, bot: { state: "error" } }, "discord.err.other", "another error"],
    [{ enabled: true, bot: { state: "what" } }, "discord.state.off", "an unknown state"],
    [{ enabled: false, bot: { state: "inVoice" } }, "discord.state.off", "disabled"],
    [null, "discord.state.off", "no status"],
  ])("state line of %j → %s (%s)", (status, key) => {
    expect(discordLineKey(status)).toBe(key);
  });

  it.each<[string, string]>([
    ["discord: invalidToken", "discord.err.invalidToken"],
    ["network unreachable", "discord.err.network"],
    ["unknown request: discord_save", "discord.err.other"],
  ])("request error %j → %s", (text, key) => {
    expect(discordErrorKey(text)).toBe(key);
  });

  it("keeps Connect off below 30 characters, blanks not counted", () => {
    expect(tokenReady(`  ${"a".repeat(29)}  `)).toBe(false);
    expect(tokenReady("a".repeat(30))).toBe(true);
  });

  it("writes a failed test with its step and further fields", () => {
    expect(testFailureText({ ok: false, step: "join" }, "The test did not play in Discord")).toBe("The test did not play in Discord (join)");
    expect(testFailureText({ ok: false, step: "play", guild: "g1", code: 4 }, "X")).toBe("X (play; guild=g1 code=4)");
  });

  it.each<[Parameters<typeof maxStatusLine>[0], boolean, string | null]>([
    [{ model: "downloading", got: 50, total: 200, error: null, hearError: null, listening: false }, false, "max.model.downloading"],
    [{ model: "error", got: 0, total: 0, error: null, hearError: null, listening: false }, false, "max.model.error"],
    [{ model: "ready", got: 0, total: 0, error: "NotAllowedError", hearError: null, listening: false }, true, "max.inDiscord"],
    [{ model: "ready", got: 0, total: 0, error: "AbortError", hearError: null, listening: false }, false, "max.micBusy"],
    [{ model: "ready", got: 0, total: 0, error: null, hearError: "x", listening: true }, false, "max.hearError"],
    [{ model: "ready", got: 0, total: 0, error: null, hearError: null, listening: true }, false, "max.listening"],
    [{ model: "ready", got: 0, total: 0, error: null, hearError: null, listening: false }, false, "max.starting"],
    [{ model: "missing", got: 0, total: 0, error: null, hearError: null, listening: false }, false, null],
  ])("Max's line for %j in Discord %j → %s", (state, inDiscord, key) => {
    expect(maxStatusLine(state, inDiscord)?.key ?? null).toBe(key);
  });

  it("gives the download's percentage, 0 without a total", () => {
    expect(maxStatusLine({ model: "downloading", got: 50, total: 200, error: null, hearError: null, listening: false }, false)?.values).toEqual({ pct: 25 });
    expect(maxStatusLine({ model: "downloading", got: 50, total: 0, error: null, hearError: null, listening: false }, false)?.values).toEqual({ pct: 0 });
  });
});
