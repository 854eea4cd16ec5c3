// The page's one audio context, shared by the voice player, the Max answers, the alert beeps
// and the remote-message beep. Made on first use and made again once the platform closed it;
// where the web view has no audio context at all the callers fall back to media elements.
// Page event loop only.

// The part of AudioContext the page uses, so tests can hand in a fake.
export type AudioContextFactory = () => AudioContext;

function platformFactory(): AudioContextFactory | null {
  const scope = globalThis as { AudioContext?: typeof AudioContext; webkitAudioContext?: typeof AudioContext };
  const Context = scope.AudioContext ?? scope.webkitAudioContext;
  return Context ? () => new Context() : null;
}

export interface SharedAudio {
  // The current context, made now when none is open; null where the platform has none.
  get(): AudioContext | null;
  // Resumes the current context when it is suspended (a refusal is ignored: the next gesture
  // or state change tries again).
  resume(): void;
  // Pointer-down and key-down on the target, capture phase, resume a suspended context.
  installGestureResume(target: EventTarget): () => void;
  beep(frequency: number, seconds: number, gain: number): void;
}

export function createSharedAudio(factory: AudioContextFactory | null): SharedAudio {
  let current: AudioContext | null = null;

  function resumeContext(context: AudioContext): void {
    if (context.state !== "suspended") return;
    try {
      context.resume().catch(() => undefined);
    } catch {
      // refused by the platform
    }
  }

  function get(): AudioContext | null {
    if (current && current.state !== "closed") return current;
    current = null;
    if (!factory) return null;
    let made: AudioContext;
    try {
      made = factory();
    } catch {
      return null;
    }
    made.onstatechange = () => {
      if (made.state === "suspended") resumeContext(made);
      else if (made.state === "closed" && current === made) current = null;
    };
    current = made;
    return made;
  }

  return {
    get,
    resume() {
      if (current && current.state !== "closed") resumeContext(current);
    },
    installGestureResume(target) {
      const onGesture = () => {
        if (current && current.state !== "closed") resumeContext(current);
      };
      target.addEventListener("pointerdown", onGesture, true);
      target.addEventListener("keydown", onGesture, true);
      return () => {
        target.removeEventListener("pointerdown", onGesture, true);
        target.removeEventListener("keydown", onGesture, true);
      };
    },
    beep(frequency, seconds, gain) {
      try {
        const context = get();
        if (!context) return;
        resumeContext(context);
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
    },
  };
}

export const sharedAudio: SharedAudio = createSharedAudio(platformFactory());

export function audioContext(): AudioContext | null {
  return sharedAudio.get();
}

export function beep(frequency: number, seconds: number, gain: number): void {
  sharedAudio.beep(frequency, seconds, gain);
}
