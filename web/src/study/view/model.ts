// What every panel of one study view reads: both laps, the play head, corners and colours.
import type { BenchPanel } from "../bench";
import type { Corner, CornerMarks } from "../corners";
import type { PlayHead } from "../play_head";
import type { PreparedLap } from "../prepare";
import type { MapFit, MapView } from "../map_view";
import type { MapBoard, TrackMap } from "../../trackmap";

export interface StudyModel {
  a: PreparedLap;
  b: PreparedLap;
  single: boolean;
  names: readonly [string, string];
  colors: readonly [string, string];
  head: PlayHead;
  corners: readonly Corner[];
  focused: Corner | null;
  marks: readonly [CornerMarks | null, CornerMarks | null];
  trackMap: TrackMap | null;
  // The boards drawn on the maps: the learned map's merged with the community's and own marks.
  boards: readonly MapBoard[];
  // The first map panel's fit and view, which the minimap follows and moves.
  mainMap: { fit: MapFit; view: MapView; width: number; height: number } | null;
  firstMapId: string | null;
  // The view the minimap last asked the first map panel to take.
  mapRequest: { view: MapView; seq: number } | null;
  // Compact mode's "Hide chart" (sets `studyChart` off); absent outside compact mode.
  hideChart?: (() => void) | undefined;
  seekFraction(fraction: number): void;
  focusZone(zone: number | null): void;
  setMainView(view: MapView): void;
  reportMainMap(fit: MapFit, view: MapView, width: number, height: number): void;
}

export interface PanelProps {
  panel: BenchPanel;
  model: StudyModel;
}
