import { describe, expect, it } from "vitest";

import { distDir } from "../support/policy_probe";
import { probeVoice } from "../support/voice_probe";

describe("the built page's voice player and Max listener", () => {
  it("sends one 16 kHz utterance of the spoken question, plays an answer, frees the slot, interrupts and refuses a bad clip name", async () => {
    const report = await probeVoice(distDir());
    expect(report.consoleErrors).toEqual([]);
    // the only warning is the refused clip name: every event kept its form
    expect(report.logs.map((line) => line.replace(/^\d+ /, ""))).toEqual([JSON.stringify({ level: "warn", message: "voice: clip ../x could not be played: bad clip name" })]);
    expect(report.maxAudioRequests).toBe(1);
    // the utterance covers the spoken part: from up to 8 blocks before to 700 ms and a block after
    expect(report.pcmSeconds).toBeGreaterThanOrEqual(report.spokenSeconds - 0.3);
    expect(report.pcmSeconds).toBeLessThanOrEqual(report.spokenSeconds + 0.8 + 0.8);
    expect(report.answerFetches).toEqual(["bip_in", "f_fuel", "fl_12", "c_laps", "bip_out"]);
    expect(report.slotFreed).toBe(true);
    expect(report.criticalInterrupted).toBe(true);
    expect(report.badClipFetched).toBe(false);
    // The Settings page's Max block: listening, then the refused microphone's line.
    expect(report.maxLines).toEqual(["max.listening", "max.micError"]);
    expect(report.screenshots).toHaveLength(2);
  }, 90_000);
});
