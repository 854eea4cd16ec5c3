// What the track surface benchmark runs inside Chromium, bundled on its own.
import { mapColorsFrom } from "../src/trackmap/colors";
import { computeKerbFlags } from "../src/trackmap/kerbs";
import { readTrackMap } from "../src/trackmap/map";
import { drawTrackSurface } from "../src/trackmap/surface";
import { browserSurface, renderTiles, surfaceTiles } from "../src/trackmap/tiles";

export { browserSurface, computeKerbFlags, drawTrackSurface, mapColorsFrom, readTrackMap, renderTiles, surfaceTiles };
