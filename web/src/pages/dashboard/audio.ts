// The page's shared audio context, made on first use; where the platform refuses sound
// (autoplay rules, no audio) beeps are silently skipped.
let shared: AudioContext | null | undefined;

export function audioContext(): AudioContext | null {
  if (shared !== undefined) return shared;
  try {
    const Context = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
    shared = Context ? new Context() : null;
  } catch {
    shared = null;
  }
  return shared;
}

export function beep(frequency: number, seconds: number, gain: number): void {
  try {
    const context = audioContext();
    if (!context) return;
    if (context.state === "suspended") context.resume().catch(() => undefined);
    const oscillator = context.createOscillator();
    const volume = context.createGain();
    oscillator.type = "sine";
    oscillator.frequency.value = frequency;
    volume.gain.value = gain;
    oscillator.connect(volume).connect(context.destination);
    oscillator.start();
    oscillator.stop(context.currentTime + seconds);
  } catch {
    // refused by the platform: no sound
  }
}
