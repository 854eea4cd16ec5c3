import { describe, expect, it } from "vitest";

import { answerAddresses, pauseAfter } from "../../src/voice/answer";
import { type Call, type RouteState, route } from "../../src/voice/clips";
import { createVoicePlayer } from "../../src/voice/player";
import { defaultVoice, FakeVoiceWorld, flush } from "../support/fake_audio";

const call = (id: string, tier: Call["tier"] = "info", extra: Partial<Call> = {}): Call => ({ id, tier, ...extra });

// A world where every callout of the test and every Max clip exists, each a second long.
function setup(configure?: (fake: FakeVoiceWorld) => void) {
  const fake = new FakeVoiceWorld();
  for (const id of ["a", "b", "c", "d", "crit", "crit2", "volta_01"]) {
    fake.clips.set(`/voice/en/${id}.mp3`, 1);
    fake.clips.set(`/voice/pt-BR/${id}.mp3`, 1);
  }
  for (const clip of ["f_fuel", "fl_12", "c_ok"]) fake.clips.set(`/voice/en/max/${clip}.mp3`, 0.5);
  fake.clips.set("/voice/radio/bip_in.mp3", 0.2);
  fake.clips.set("/voice/radio/bip_out.mp3", 0.3);
  configure?.(fake);
  const player = createVoicePlayer(fake.world());
  return { fake, player, context: () => fake.context as NonNullable<typeof fake.context> };
}

describe("voice routing", () => {
  const settings = defaultVoice();
  const cases: { state: Partial<RouteState>; call: Call; want: string; why: string }[] = [
    { state: {}, call: call("a"), want: "play", why: "an empty slot plays at once" },
    { state: { playing: "important" }, call: call("a", "critical"), want: "play", why: "critical over important interrupts" },
    { state: { playing: "critical" }, call: call("a", "critical"), want: "pending", why: "critical behind critical waits" },
    { state: { playing: "info" }, call: call("a", "important"), want: "pending", why: "only critical interrupts" },
    { state: { settings: defaultVoice({ engineerEnabled: false }) }, call: call("a"), want: "stop-all", why: "engineer off silences" },
    { state: { settings: defaultVoice({ output: "discord" }) }, call: call("a"), want: "stop-all", why: "output in Discord" },
    { state: { following: true }, call: call("a"), want: "stop-all", why: "following a driver" },
    {
      state: { settings: defaultVoice({ engineerEnabled: false, maxEnabled: true }) },
      call: call("m", "important", { clips: ["radio:open"] }),
      want: "play",
      why: "radio:open follows Max, not the callouts",
    },
    { state: { settings: defaultVoice({ maxEnabled: false }) }, call: call("m", "important", { clips: ["f_fuel"] }), want: "drop", why: "an answer with Max off" },
    { state: { settings: defaultVoice({ output: "discord" }) }, call: call("m", "important", { clips: ["f_fuel"] }), want: "drop", why: "an answer in Discord" },
    { state: {}, call: call("../x"), want: "drop", why: "a callout id that is no clip name" },
    { state: {}, call: call("m", "info", { clips: ["f_fuel", "F_X"] }), want: "drop", why: "an answer clip that is no clip name" },
    { state: {}, call: call("x".repeat(65)), want: "drop", why: "a name longer than 64" },
    { state: {}, call: call("m", "info", { clips: ["radio:open", "f_fuel"] }), want: "drop", why: "radio:open inside a list is a bad name" },
  ];
  it.each(cases)("$why", ({ state, call: c, want }) => {
    expect(route({ settings, following: false, playing: null, ...state }, c).action).toBe(want);
  });
});

describe("voice player queue", () => {
  it("plays only the last of three callouts that arrive while one plays: the middle one is never heard", async () => {
    const { fake, player, context } = setup();
    for (const id of ["a", "b", "c", "d"]) player.handle(call(id));
    await flush();
    expect(context().playing()).toEqual(["/voice/en/a.mp3"]);
    context().endAll();
    await flush();
    expect(context().playing()).toEqual(["/voice/en/d.mp3"]);
    context().endAll();
    await flush();
    expect(player.isPlaying()).toBe(false);
    expect(fake.fetched).not.toContain("/voice/en/b.mp3");
    expect(fake.fetched).not.toContain("/voice/en/c.mp3");
  });

  it("interrupts an important callout with a critical one at once; a pending call stays pending", async () => {
    const { player, context } = setup();
    player.handle(call("a", "important"));
    await flush();
    player.handle(call("b"));
    player.handle(call("crit", "critical"));
    await flush();
    expect(context().playing()).toEqual(["/voice/en/crit.mp3"]);
    expect(player.playingTier()).toBe("critical");
    // a critical one during a critical one waits, replacing b
    player.handle(call("crit2", "critical"));
    context().endAll();
    await flush();
    expect(context().playing()).toEqual(["/voice/en/crit2.mp3"]);
  });

  it("a late end of the interrupted clip frees nothing", async () => {
    const { player, context } = setup();
    player.handle(call("a", "important"));
    await flush();
    const interrupted = context().sources[0];
    player.handle(call("crit", "critical"));
    player.handle(call("b"));
    await flush();
    interrupted?.onended?.();
    expect(player.playingTier()).toBe("critical");
    expect(context().playing()).toEqual(["/voice/en/crit.mp3"]);
  });

  const silencers: { change: (fake: FakeVoiceWorld) => void; why: string }[] = [
    { change: (fake) => (fake.voice = defaultVoice({ engineerEnabled: false })), why: "engineer switched off" },
    { change: (fake) => (fake.voice = defaultVoice({ output: "discord" })), why: "output in Discord" },
    { change: (fake) => (fake.following = true), why: "following a driver" },
  ];
  it.each(silencers)("a callout while $why silences a Max answer in the slot and clears the pending call", async ({ change }) => {
    const { fake, player, context } = setup();
    player.handle(call("m", "important", { clips: ["f_fuel"] }));
    await flush();
    player.handle(call("b"));
    expect(context().playing().length).toBe(3);
    change(fake);
    player.handle(call("c"));
    expect(player.isPlaying()).toBe(false);
    expect(context().playing()).toEqual([]);
    fake.voice = defaultVoice();
    fake.following = false;
    context().endAll();
    await flush();
    expect(context().playing()).toEqual([]);
    expect(fake.fetched).not.toContain("/voice/en/b.mp3");
  });

  it("an answer while Max is off changes nothing", async () => {
    const { fake, player, context } = setup();
    player.handle(call("a"));
    await flush();
    fake.voice = defaultVoice({ maxEnabled: false });
    player.handle(call("m", "critical", { clips: ["f_fuel"] }));
    await flush();
    expect(context().playing()).toEqual(["/voice/en/a.mp3"]);
  });

  it('["radio:open"] plays the bip-in alone with the callouts off and Max on', async () => {
    const { fake, player, context } = setup((f) => (f.voice = defaultVoice({ engineerEnabled: false })));
    player.handle(call("max_listening", "important", { clips: ["radio:open"] }));
    await flush();
    expect(fake.fetched).toEqual(["/voice/radio/bip_in.mp3"]);
    expect(context().playing()).toEqual(["/voice/radio/bip_in.mp3"]);
  });

  it("shows a note with all voice off and plays nothing", async () => {
    const { fake, player } = setup((f) => (f.voice = defaultVoice({ engineerEnabled: false, maxEnabled: false, output: "discord" })));
    const notes: string[] = [];
    player.setNoteHandler((note) => notes.push(note));
    player.handle(call("a", "info", { note: "Pit window open" }));
    await flush();
    expect(notes).toEqual(["Pit window open"]);
    expect(fake.fetched).toEqual([]);
  });

  it("a missing clip logs its warning and frees the slot for the pending call", async () => {
    const { fake, player, context } = setup();
    player.handle(call("gone"));
    player.handle(call("b"));
    await flush();
    await flush();
    expect(fake.logs).toEqual(["voice: clip gone could not be played: 404"]);
    expect(context().playing()).toEqual(["/voice/en/b.mp3"]);
  });

  it("a clip that does not decode is forgotten, so that the next request fetches it again", async () => {
    const { fake, player } = setup((f) => f.clips.set("/voice/en/a.mp3", "bad"));
    player.handle(call("a"));
    await flush();
    expect(fake.logs).toEqual(["voice: clip a could not be played: undecodable"]);
    fake.clips.set("/voice/en/a.mp3", 1);
    player.handle(call("a"));
    await flush();
    player.handle(call("a", "critical"));
    await flush();
    expect(fake.fetched.filter((address) => address === "/voice/en/a.mp3").length).toBe(2);
  });

  it.each([
    ["es", "/voice/pt-BR/a.mp3"],
    ["pt-BR", "/voice/pt-BR/a.mp3"],
    ["en", "/voice/en/a.mp3"],
    ["", "/voice/pt-BR/a.mp3"],
  ])("voice language %j plays %s", async (lang, address) => {
    const { fake, player } = setup((f) => (f.voice = defaultVoice({ lang })));
    player.handle(call("a"));
    await flush();
    expect(fake.fetched).toEqual([address]);
  });

  it("routes the clip through a gain at the clamped volume", async () => {
    const { player, context } = setup((f) => (f.voice = defaultVoice({ volume: 7 })));
    player.handle(call("a"));
    await flush();
    expect(context().sources[0]?.gain?.gain.value).toBe(1);
  });

  it("drops a call with a bad clip name with one warning and fetches nothing", async () => {
    const { fake, player } = setup();
    player.handle(call("../x"));
    player.handle(call("m", "info", { clips: ["f_fuel", `${"Z".repeat(80)}`] }));
    await flush();
    expect(fake.fetched).toEqual([]);
    expect(fake.logs).toEqual(["voice: clip ../x could not be played: bad clip name", `voice: clip ${"Z".repeat(64)} could not be played: bad clip name`]);
    expect(player.isPlaying()).toBe(false);
  });

  it("stop all ends the playback and drops the pending call; a load finishing later plays nothing", async () => {
    const { player, context } = setup();
    player.handle(call("a"));
    player.handle(call("b"));
    player.stopAll();
    await flush();
    expect(context().playing()).toEqual([]);
    expect(player.isPlaying()).toBe(false);
  });

  it("the voice test enqueues volta_01 as an important call", async () => {
    const { fake, player } = setup();
    player.voiceTest();
    await flush();
    expect(fake.fetched).toEqual(["/voice/en/volta_01.mp3"]);
    expect(player.playingTier()).toBe("important");
  });
});

describe("voice player watchdogs", () => {
  it("ends a clip that never loads after 15 s and plays the pending call", async () => {
    const { fake, player, context } = setup();
    const world = fake.world();
    fake.world = () => ({ ...world, fetch: (address) => (address.endsWith("a.mp3") ? new Promise(() => undefined) : world.fetch(address)) });
    const stuck = createVoicePlayer(fake.world());
    stuck.handle(call("a"));
    stuck.handle(call("b"));
    fake.clock.advance(14_999);
    expect(stuck.isPlaying()).toBe(true);
    fake.clock.advance(1);
    await flush();
    expect(fake.logs).toEqual(["voice: clip a did not end; recovering"]);
    expect(context().playing()).toEqual(["/voice/en/b.mp3"]);
    expect(player.isPlaying()).toBe(false);
  });

  it("once started, ends a clip that never reports its end at its duration plus 3 s", async () => {
    const { fake, player } = setup();
    player.handle(call("a"));
    await flush();
    fake.clock.advance(3_999);
    expect(player.isPlaying()).toBe(true);
    fake.clock.advance(1);
    expect(player.isPlaying()).toBe(false);
    expect(fake.logs).toEqual(["voice: clip a did not end; recovering"]);
  });

  it("ends an answer whose clips never load after 120 s", async () => {
    const { fake } = setup();
    const world = fake.world();
    const stuck = createVoicePlayer({ ...world, fetch: () => new Promise(() => undefined) });
    stuck.handle(call("q7", "important", { clips: ["f_fuel"] }));
    fake.clock.advance(119_999);
    expect(stuck.isPlaying()).toBe(true);
    fake.clock.advance(1);
    expect(fake.logs).toEqual(["voice: answer q7 did not end; recovering"]);
    expect(stuck.isPlaying()).toBe(false);
  });
});

describe("answer playback", () => {
  it("fetches bip-in, the clips and bip-out once each and schedules them with pauses between answer clips", async () => {
    const { fake, player, context } = setup();
    player.handle(call("q1", "important", { clips: ["f_fuel", "fl_12", "c_ok"] }));
    await flush();
    expect(fake.fetched).toEqual(["/voice/radio/bip_in.mp3", "/voice/en/max/f_fuel.mp3", "/voice/en/max/fl_12.mp3", "/voice/en/max/c_ok.mp3", "/voice/radio/bip_out.mp3"]);
    const starts = context().sources.map((source) => Number(source.startedAt?.toFixed(3)));
    // 10 + 0.03; bip 0.2; clips 0.5 with 0.12 after the first two; bip-out right after the last
    expect(starts).toEqual([10.03, 10.23, 10.85, 11.47, 11.97]);
    // watchdog at the total (0.2 + 1.5 + 0.3 + 0.24) + 3 s
    fake.clock.advance(5_239);
    expect(player.isPlaying()).toBe(true);
    context().sources.at(-1)?.onended?.();
    expect(player.isPlaying()).toBe(false);
  });

  it("a failed bip-out still plays the bip-in and the clips; the pauses count the buffers that loaded", async () => {
    const { player, context } = setup((f) => f.clips.delete("/voice/radio/bip_out.mp3"));
    player.handle(call("q2", "important", { clips: ["f_fuel", "fl_12"] }));
    await flush();
    // three loaded: no position from 2 to n−2 = 1, so no pause
    expect(context().sources.map((source) => Number(source.startedAt?.toFixed(3)))).toEqual([10.03, 10.23, 10.73]);
    expect(context().playing()).toEqual(["/voice/radio/bip_in.mp3", "/voice/en/max/f_fuel.mp3", "/voice/en/max/fl_12.mp3"]);
  });

  it("an answer whose clips all fail plays nothing and frees the slot at once for the pending call", async () => {
    const { fake, player, context } = setup((f) => f.clips.clear());
    fake.clips.set("/voice/en/b.mp3", 1);
    player.handle(call("q3", "important", { clips: ["f_fuel"] }));
    player.handle(call("b"));
    await flush();
    await flush();
    expect(context().playing()).toEqual(["/voice/en/b.mp3"]);
  });

  it("a critical callout stops every scheduled buffer of an answer", async () => {
    const { player, context } = setup();
    player.handle(call("q4", "important", { clips: ["f_fuel", "fl_12"] }));
    await flush();
    player.handle(call("crit", "critical"));
    await flush();
    expect(context().playing()).toEqual(["/voice/en/crit.mp3"]);
  });

  it("without an audio context plays the addresses one after another on media elements", async () => {
    const { fake, player } = setup((f) => (f.context = null));
    player.handle(call("q5", "important", { clips: ["f_fuel", "nope"] }));
    await flush();
    expect(fake.media.map((m) => m.address)).toEqual(["/voice/radio/bip_in.mp3"]);
    fake.media[0]?.onended?.();
    fake.media[1]?.onended?.();
    fake.media[2]?.onerror?.();
    await flush();
    expect(fake.logs).toEqual(["voice: clip /voice/en/max/nope.mp3 could not be played"]);
    expect(fake.media.map((m) => m.address)).toEqual(["/voice/radio/bip_in.mp3", "/voice/en/max/f_fuel.mp3", "/voice/en/max/nope.mp3", "/voice/radio/bip_out.mp3"]);
    // each clip has its own 15 s watchdog in place of the answer's
    fake.clock.advance(15_000);
    expect(fake.logs.at(-1)).toBe("voice: clip /voice/radio/bip_out.mp3 did not end; recovering");
    expect(player.isPlaying()).toBe(false);
  });

  it("without an audio context a callout's refused start frees the slot without a log, its error with one", async () => {
    const { fake, player } = setup((f) => {
      f.context = null;
      f.refuseMedia = true;
    });
    player.handle(call("a"));
    await flush();
    expect(player.isPlaying()).toBe(false);
    expect(fake.logs).toEqual([]);
    fake.refuseMedia = false;
    player.handle(call("b"));
    fake.media.at(-1)?.onerror?.();
    expect(fake.logs).toEqual(["voice: clip b could not be played"]);
    expect(player.isPlaying()).toBe(false);
  });

  it("pauses follow positions 2 to n−2 only", () => {
    expect([0, 1, 2, 3, 4].map((k) => pauseAfter(k, 5))).toEqual([false, true, true, false, false]);
    expect(answerAddresses(call("x", "info", { clips: ["a1"] }), "pt-BR")).toEqual(["/voice/radio/bip_in.mp3", "/voice/pt-BR/max/a1.mp3", "/voice/radio/bip_out.mp3"]);
  });
});
