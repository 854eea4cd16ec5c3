// The voice callout player: routes engineer events, keeps one playback in the slot and at most
// one call waiting (the newest), lets critical calls interrupt and guards every playback with a
// watchdog. One per page, installed by the main window. Page event loop only.
import { playAnswer } from "./answer";
import { badClipWarning, type Call, calloutAddress, clampVolume, isAnswer, isRadioOpen, kBipIn, readCall, route, type Tier, voiceLanguage } from "./clips";
import { errorMessage, kClipWatchdogMs, kEndMarginMs, type Playback, type PlayerWorld, resumeIfSuspended, type VoiceSlot } from "./slot";

export interface VoicePlayer {
  // One engineer event: its note, then the routing.
  handle(payload: unknown): void;
  enqueue(call: Call): void;
  stopAll(): void;
  isPlaying(): boolean;
  playingTier(): Tier | null;
  voiceTest(): void;
  setNoteHandler(handler: ((note: string) => void) | null): void;
}

export const kVoiceTestCall: Call = { id: "volta_01", tier: "important" };

export function createVoicePlayer(world: PlayerWorld): VoicePlayer {
  let current: Playback | null = null;
  let pending: Call | null = null;
  let noteHandler: ((note: string) => void) | null = null;
  // Decoded clips by address; a failed load is forgotten so that the next request tries again.
  const cache = new Map<string, Promise<AudioBuffer>>();

  function stopPlayback(playback: Playback): void {
    playback.stopped = true;
    if (playback.timer !== undefined) world.clearTimer(playback.timer);
    playback.timer = undefined;
    for (const stop of playback.stops) {
      try {
        stop();
      } catch {
        // a source that never started or already ended
      }
    }
  }

  function arm(playback: Playback, ms: number, label: string): void {
    if (playback.timer !== undefined) world.clearTimer(playback.timer);
    playback.timer = world.setTimer(() => {
      if (current !== playback) return;
      world.log(`voice: ${label} did not end; recovering`);
      finish(playback);
    }, ms);
  }

  function begin(tier: Tier, watchdogMs: number, label: string): Playback {
    const playback: Playback = { tier, stopped: false, timer: undefined, stops: [] };
    current = playback;
    arm(playback, watchdogMs, label);
    return playback;
  }

  // A late end of a playback that is no longer current (stopped or interrupted) leaves the
  // slot and the waiting call alone: they belong to the playback now in the slot.
  function finish(playback: Playback): void {
    if (current !== playback) return;
    if (playback.timer !== undefined) world.clearTimer(playback.timer);
    playback.timer = undefined;
    current = null;
    const next = pending;
    pending = null;
    if (next) play(next);
  }

  function load(context: AudioContext, address: string): Promise<AudioBuffer> {
    const cached = cache.get(address);
    if (cached) return cached;
    const loading = world
      .fetch(address)
      .then((response) => {
        if (!response.ok) throw new Error(String(response.status));
        return response.arrayBuffer();
      })
      .then((bytes) => context.decodeAudioData(bytes));
    cache.set(address, loading);
    loading.catch(() => {
      if (cache.get(address) === loading) cache.delete(address);
    });
    return loading;
  }

  const isLive = (playback: Playback) => current === playback && !playback.stopped;
  const slot: VoiceSlot = { world, begin, arm, finish, isLive, load };

  function play(call: Call): void {
    const lang = voiceLanguage(world.settings().lang);
    if (isAnswer(call)) {
      playAnswer(slot, call, lang);
      return;
    }
    const address = isRadioOpen(call) ? kBipIn : calloutAddress(lang, call.id);
    const label = `clip ${call.id}`;
    const playback = begin(call.tier, kClipWatchdogMs, label);
    const context = world.audio();
    if (context) playBuffer(playback, context, address, call.id, label);
    else playMedia(playback, address, call.id);
  }

  function playBuffer(playback: Playback, context: AudioContext, address: string, id: string, label: string): void {
    const fail = (error: unknown) => {
      world.log(`voice: clip ${id} could not be played: ${errorMessage(error)}`);
      finish(playback);
    };
    try {
      resumeIfSuspended(context);
      load(context, address)
        .then((buffer) => {
          if (!isLive(playback)) return;
          const gain = context.createGain();
          gain.gain.value = clampVolume(world.settings().volume);
          gain.connect(context.destination);
          const source = context.createBufferSource();
          source.buffer = buffer;
          source.connect(gain);
          source.onended = () => finish(playback);
          playback.stops.push(() => source.stop());
          source.start();
          arm(playback, buffer.duration * 1000 + kEndMarginMs, label);
        })
        .catch(fail);
    } catch (error) {
      fail(error);
    }
  }

  function playMedia(playback: Playback, address: string, id: string): void {
    try {
      const element = world.media(address);
      element.volume = clampVolume(world.settings().volume);
      playback.stops.push(() => element.pause());
      element.onended = () => finish(playback);
      element.onerror = () => {
        if (current !== playback) return;
        world.log(`voice: clip ${id} could not be played`);
        finish(playback);
      };
      element.play().catch(() => finish(playback));
    } catch {
      finish(playback);
    }
  }

  function stopAll(): void {
    pending = null;
    const playing = current;
    current = null;
    if (playing) stopPlayback(playing);
  }

  function enqueue(call: Call): void {
    if (current === null) {
      play(call);
    } else if (call.tier === "critical" && current.tier !== "critical") {
      const interrupted = current;
      current = null;
      stopPlayback(interrupted);
      play(call);
    } else {
      pending = call;
    }
  }

  return {
    handle(payload) {
      const call = readCall(payload);
      if (!call) return;
      if (call.note !== undefined && call.note !== "") noteHandler?.(call.note);
      const decision = route({ settings: world.settings(), following: world.following(), playing: current?.tier ?? null }, call);
      if (decision.bad !== undefined) world.log(badClipWarning(decision.bad));
      if (decision.action === "stop-all") stopAll();
      else if (decision.action !== "drop") enqueue(call);
    },
    enqueue,
    stopAll,
    isPlaying: () => current !== null,
    playingTier: () => current?.tier ?? null,
    voiceTest: () => enqueue({ ...kVoiceTestCall }),
    setNoteHandler(handler) {
      noteHandler = handler;
    },
  };
}
