// The page's track map lookup on its host link, and the drawing routines every view shares.
import { call } from "../host";
import { TrackMapLookup } from "./request";

const lookup = new TrackMapLookup((method, params) => call(method, params));

export function getTrackMap(path: ArrayLike<readonly [number, number]>, game?: string) {
  return lookup.get(path, game);
}

// After the track maps changed: the next request of every shape goes to the back end again.
export function clearTrackMapCache(): void {
  lookup.clear();
}

export { drawBoards, boardText, kBoardStyles } from "./boards";
export { readMapColors, mapColorsFrom, type MapColors } from "./colors";
export type { MapContext, Projection } from "./context";
export { kerbFlags, kerbRuns } from "./kerbs";
export { readTrackMap, type MapBoard, type MapPoint, type TrackMap } from "./map";
export { roadOutlinePath } from "./outline";
export { pathIndices, requestPath, TrackMapLookup } from "./request";
export { drawTrackSurface, type SurfaceOptions } from "./surface";
