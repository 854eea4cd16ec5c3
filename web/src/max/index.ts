// The page's Max listener over the real world: the host link's requests, the microphone, a
// capture audio context of its own, and the settings store. The main window's start installs
// it once the host is connected; the settings page reads `maxStore`.
import { computed, effect } from "@preact/signals";

import { followingDriver } from "../dashboard/document/follow";
import { call, currentHost, log } from "../host";
import { isRecord } from "../host/types";
import { settings } from "../settings/current";
import { isVoicePlaying } from "../voice";
import { MicrophoneCapture } from "./capture";
import { MaxStore, wantsMicrophone } from "./store";

export { MaxStore, type MaxState, type ModelState } from "./store";

export const maxStore = new MaxStore({
  call,
  hostKind: () => currentHost().kind,
  log: (text) => log("warn", text),
  setTimer: (run, ms) => setTimeout(run, ms),
});

const capture = new MicrophoneCapture({
  async ensureMicrophone() {
    try {
      const answer = await call("ensure_microphone");
      return !(isRecord(answer) && answer.granted === false);
    } catch {
      return true;
    }
  },
  openMicrophone: () => navigator.mediaDevices.getUserMedia({ audio: { echoCancellation: true, noiseSuppression: true, autoGainControl: true } }),
  makeContext: () => new AudioContext(),
  isPlaying: isVoicePlaying,
  visible: () => document.visibilityState === "visible",
  now: () => performance.now(),
  log: (text) => log("warn", text),
  setTimer: (run, ms) => setTimeout(run, ms),
  clearTimer: (id) => clearTimeout(id),
  onUtterance: (samples, rate) => maxStore.sendUtterance(samples, rate),
  onState: (change) => maxStore.patch(change),
});

// The settings sync on every change of the voice settings and capture while the listening rule
// holds; returns the teardown, which also stops capture.
export function installMax(): () => void {
  let lastVoice = "";
  const stopSync = effect(() => {
    const value = settings.value;
    const key = JSON.stringify([value.voice]);
    if (key === lastVoice) return;
    lastVoice = key;
    maxStore.syncSettings({
      maxEnabled: value.voice.max.enabled === true,
      lang: value.voice.lang,
      comments: value.voice.max.comments === true,
      output: value.voice.output,
    });
  });
  // The rule as its own value, so that the level and the other state changes capture makes do
  // not run the effect again.
  const wanted = computed(() => {
    const voice = settings.value.voice;
    return wantsMicrophone({
      hostKind: currentHost().kind,
      maxEnabled: voice.max.enabled === true,
      output: voice.output,
      model: maxStore.state.value.model,
      following: followingDriver.value,
    });
  });
  const stopRule = effect(() => capture.want(wanted.value));
  return () => {
    stopSync();
    stopRule();
    capture.want(false);
  };
}
