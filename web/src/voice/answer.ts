// Max's answers: bip in, the answer clips with short pauses between them, bip out, in the
// voice slot under one watchdog. Page event loop only.
import { type Call, clampVolume, kBipIn, kBipOut, maxClipAddress, type VoiceLanguage } from "./clips";
import { errorMessage, kAnswerWatchdogMs, kClipWatchdogMs, kEndMarginMs, type Playback, resumeIfSuspended, type VoiceSlot } from "./slot";

export const kAnswerLeadS = 0.03; // first clip this far after the context's current time
export const kAnswerPauseS = 0.12; // between consecutive answer clips

export function answerAddresses(call: Call, lang: VoiceLanguage): string[] {
  return [kBipIn, ...(call.clips ?? []).map((clip) => maxClipAddress(lang, clip)), kBipOut];
}

// Whether a pause follows the loaded buffer at index k (0-based) of n: positions 2 to n−2,
// so none after the bip-in and none before the bip-out.
export function pauseAfter(k: number, n: number): boolean {
  return k >= 1 && k <= n - 3;
}

export function playAnswer(slot: VoiceSlot, call: Call, lang: VoiceLanguage): void {
  const { world } = slot;
  const addresses = answerAddresses(call, lang);
  const playback = slot.begin(call.tier, kAnswerWatchdogMs, `answer ${call.id}`);
  const context = world.audio();
  if (!context) {
    playChain(slot, playback, addresses);
    return;
  }
  const fail = (error: unknown) => {
    world.log(`voice: answer ${call.id} could not be played: ${errorMessage(error)}`);
    slot.finish(playback);
  };
  try {
    resumeIfSuspended(context);
    const loads = addresses.map((address) =>
      slot.load(context, address).then(
        (buffer): AudioBuffer | null => buffer,
        () => null,
      ),
    );
    Promise.all(loads)
      .then((buffers) => {
        if (!slot.isLive(playback)) return;
        schedule(
          slot,
          playback,
          context,
          buffers.filter((buffer): buffer is AudioBuffer => buffer !== null),
          call,
        );
      })
      .catch(fail);
  } catch (error) {
    fail(error);
  }
}

function schedule(slot: VoiceSlot, playback: Playback, context: AudioContext, loaded: AudioBuffer[], call: Call): void {
  const n = loaded.length;
  if (n <= 2) {
    slot.finish(playback);
    return;
  }
  const gain = context.createGain();
  gain.gain.value = clampVolume(slot.world.settings().volume);
  gain.connect(context.destination);
  let total = 0;
  loaded.forEach((buffer, k) => {
    total += buffer.duration + (pauseAfter(k, n) ? kAnswerPauseS : 0);
  });
  slot.arm(playback, total * 1000 + kEndMarginMs, `answer ${call.id}`);
  let at = context.currentTime + kAnswerLeadS;
  loaded.forEach((buffer, k) => {
    const source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(gain);
    playback.stops.push(() => source.stop());
    if (k === n - 1) source.onended = () => slot.finish(playback);
    source.start(at);
    at += buffer.duration + (pauseAfter(k, n) ? kAnswerPauseS : 0);
  });
}

// Without an audio context: one media element after another, no pauses; each clip has its own
// 15 s watchdog in place of the answer's.
function playChain(slot: VoiceSlot, playback: Playback, addresses: string[]): void {
  const { world } = slot;
  let index = 0;
  const next = () => {
    if (!slot.isLive(playback)) return;
    const address = addresses[index++];
    if (address === undefined) {
      slot.finish(playback);
      return;
    }
    slot.arm(playback, kClipWatchdogMs, `clip ${address}`);
    let done = false;
    const advance = () => {
      if (done) return;
      done = true;
      next();
    };
    try {
      const element = world.media(address);
      element.volume = clampVolume(world.settings().volume);
      playback.stops.length = 0;
      playback.stops.push(() => element.pause());
      element.onended = advance;
      element.onerror = () => {
        if (done) return;
        world.log(`voice: clip ${address} could not be played`);
        advance();
      };
      element.play().catch(advance);
    } catch {
      advance();
    }
  };
  next();
}
