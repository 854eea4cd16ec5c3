// The page's voice player over the real world: the shared audio context, the page's own clip
// addresses, media elements, the host link's log and the settings store. The main window's
// start installs it; the settings page takes stopAllVoice, voiceTest and isVoicePlaying.
import { sharedAudio } from "../audio/context";
import { followingDriver } from "../dashboard/document/follow";
import { log, onEngineer } from "../host";
import { settings } from "../settings/current";
import type { VoiceSettings } from "./clips";
import { createVoicePlayer, type VoicePlayer } from "./player";
import type { MediaLike } from "./slot";

export function currentVoiceSettings(): VoiceSettings {
  const value = settings.value;
  return {
    engineerEnabled: value.engine.engineerEnabled === true,
    output: value.voice.output,
    volume: value.voice.volume,
    lang: value.voice.lang,
    maxEnabled: value.voice.max.enabled === true,
  };
}

const player: VoicePlayer = createVoicePlayer({
  settings: currentVoiceSettings,
  following: () => followingDriver.value,
  audio: () => sharedAudio.get(),
  fetch: (address) => fetch(address),
  media: (address) => new Audio(address) as unknown as MediaLike,
  log: (text) => log("warn", text),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (id) => clearTimeout(id),
});

export const stopAllVoice = (): void => player.stopAll();
export const isVoicePlaying = (): boolean => player.isPlaying();
export const voiceTest = (): void => player.voiceTest();

// The engineer-event listener, the gesture resume and the note toast; returns the teardown.
export function installVoice(target: Window, showNote: (note: string) => void): () => void {
  const stopListening = onEngineer((call) => player.handle(call));
  const stopGestures = sharedAudio.installGestureResume(target);
  player.setNoteHandler(showNote);
  return () => {
    stopListening();
    stopGestures();
    player.setNoteHandler(null);
    player.stopAll();
  };
}
