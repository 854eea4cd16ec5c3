// The beep with an engineer message, on the page's shared audio context: three 880 Hz tones
// for `box`, else 660 Hz then 990 Hz; each tone 0.16 s after the last, a 10 ms exponential
// rise to 0.25 and a fall to 0.0001 at 0.12 s, stopped at 0.13 s.
import { audioContext } from "../audio/context";
import type { BannerKind } from "../pages/overlay/banner";

export function beepTones(kind: BannerKind): number[] {
  return kind === "box" ? [880, 880, 880] : [660, 990];
}

export function playMessageBeep(kind: BannerKind, context: AudioContext | null = audioContext()): void {
  if (context === null) return;
  try {
    const now = context.currentTime;
    beepTones(kind).forEach((frequency, i) => {
      const start = now + i * 0.16;
      const tone = context.createOscillator();
      const gain = context.createGain();
      tone.frequency.value = frequency;
      gain.gain.setValueAtTime(0.0001, start);
      gain.gain.exponentialRampToValueAtTime(0.25, start + 0.01);
      gain.gain.exponentialRampToValueAtTime(0.0001, start + 0.12);
      tone.connect(gain).connect(context.destination);
      tone.start(start);
      tone.stop(start + 0.13);
    });
  } catch {
    // A beep that cannot play is not worth a message.
  }
}
