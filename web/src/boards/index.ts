// This page's braking boards: the store on the page's local storage and online client, kept in
// step with the other windows through the `storage` event; and what the track views share.
import { call } from "../host";
import { onlineStore } from "../online";
import { BoardsStore } from "./store";
import { kStorageKey } from "./records";

function pageStorage(): Storage | undefined {
  try {
    return window.localStorage;
  } catch {
    return undefined;
  }
}

export const boardsStore = new BoardsStore({
  storage: pageStorage(),
  now: () => Date.now(),
  random: (bytes) => crypto.getRandomValues(bytes),
  call: (method, params) => onlineStore.client().call(method, params),
  signedIn: () => onlineStore.account.value !== null,
  appInfo: () => call("app_info"),
});

window.addEventListener("storage", (event) => {
  if (event.key === kStorageKey || event.key === null) boardsStore.reload();
});

export { alongTrackM, type DisplayBoard, kLegendSources, legendKey, mergeForDisplay, nearestBoard, trackIdentity } from "./geometry";
export { BoardsLegend } from "./legend";
export { estimatedM, markFromCar } from "./marking";
export type { CommunityBoard, MarkFields, OwnMark } from "./records";
export type { BoardsStore } from "./store";
