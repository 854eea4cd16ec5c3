// The lap study view: one lap, or two against each other, replayed on one play head through a
// workbench of panels with the player bar and the braking-zone strip.
import type { ComponentChildren } from "preact";
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { call } from "../../host";
import { t } from "../../i18n";
import { driverColor } from "../../settings/helpers";
import { settings } from "../../settings/current";
import { getTrackMap, type TrackMap } from "../../trackmap";
import { benchPanels, type BenchPanel, compactPanels } from "../bench";
import { boardsStore, mergeForDisplay } from "../../boards";
import { boardReference, projectBoards } from "../boards";
import { type Corner, cornerDelta, cornerMarks, cornerRanges, type Zone } from "../corners";
import { headFraction, headSeek } from "../head_state";
import { timeAtFraction } from "../interpolate";
import { lapPoints } from "../lap_path";
import type { MapFit, MapView } from "../map_view";
import { playHead, playLength, type SyncMode } from "../play_head";
import { advance, cornerJump, playLabel, type Playback, seekFraction, step, toggle } from "../playback";
import { kBrakeOn, kThrottleOn, prepareLap, type PreparedLap } from "../prepare";
import { type LapPick, pickKey } from "../picks";
import { speedText } from "../readout";
import { BenchEditor } from "./bench_editor";
import { ChartPanel } from "./chart_panel";
import { CornerStrip } from "./corner_strip";
import { MapPanel } from "./map_panel";
import type { StudyModel } from "./model";
import { PlayerBar } from "./player_bar";
import { type CardRow, DriverCards, GgPanel, MinimapPanel } from "./small_panels";
import { Workbench } from "./workbench";
import "./study.css";

export interface StudyViewProps {
  a: LapPick;
  b: LapPick | null;
  names: readonly [string, string];
  rows?: readonly [CardRow | null, CardRow | null];
  zones: readonly Zone[];
  initialFraction?: number;
  compact?: boolean;
  cornerNote?: ((zone: number) => ComponentChildren) | undefined;
  // A focus shared with the caller (the report's findings beside the study): given, it sets
  // the focused zone, and every change of focus here is reported.
  focusZone?: number | null;
  onFocusZone?: (zone: number | null) => void;
}

type Loaded = { state: "loading" } | { state: "failed" } | { state: "ready"; a: PreparedLap; b: PreparedLap; single: boolean };

async function loadTrace(pick: LapPick): Promise<PreparedLap | null> {
  try {
    const trace = await call("lap_trace", { sessionId: pick.sessionId, lapId: pick.lapId, lap: pick.lap, timeMs: pick.timeMs });
    return prepareLap(trace, pick.timeMs);
  } catch {
    return null;
  }
}

function useLaps(a: LapPick, b: LapPick | null): Loaded {
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  const key = `${pickKey(a)}/${pickKey(b)}`;
  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    Promise.all([loadTrace(a), b ? loadTrace(b) : Promise.resolve(null)]).then(([la, lb]) => {
      if (!live) return;
      if (!la || (b && !lb)) setLoaded({ state: "failed" });
      else setLoaded({ state: "ready", a: la, b: lb ?? la, single: !b });
    });
    return () => {
      live = false;
    };
  }, [key]);
  return loaded;
}

// A card's row when the caller gives none: the pick's lap, no car or track names.
const pickRow = (pick: LapPick): CardRow => ({ carName: "", trackName: "", lap: pick.lap, timeMs: pick.timeMs });

// The path of the track map lookup: about 400 of the lap's positions.
const pathOf = (lap: PreparedLap) => lapPoints(lap, Math.max(1, Math.floor((lap.x?.length ?? 0) / 400)));

export function StudyView(props: StudyViewProps) {
  const loaded = useLaps(props.a, props.b);
  if (loaded.state === "loading")
    return (
      <p class="study-note" data-study="loading">
        {t("track.loading")}
      </p>
    );
  if (loaded.state === "failed")
    return (
      <p class="study-note study-warning" data-study="no-trace">
        {t("track.noTrace")}
      </p>
    );
  return <ReadyStudy {...props} a_={loaded.a} b_={loaded.b} single={loaded.single} />;
}

function ReadyStudy(props: StudyViewProps & { a_: PreparedLap; b_: PreparedLap; single: boolean }) {
  const { a_: a, b_: b, single } = props;
  const [sync, setSync] = useState<SyncMode>("time");
  const length = playLength(a, b, single ? "distance" : sync);
  const [play, setPlay] = useState<Playback>(() => ({ position: timeAtFraction(a, Math.min(1, Math.max(0, props.initialFraction ?? 0))), playing: false }));
  const [rate, setRate] = useState(1);
  const [focusZone, setFocusZone] = useState<number | null>(null);
  const [editing, setEditing] = useState(false);
  const [trackMap, setTrackMap] = useState<TrackMap | null>(null);
  // The minimap's request to move the first map panel's view, numbered so a repeat still counts.
  const [mapRequest, setMapRequest] = useState<{ view: MapView; seq: number } | null>(null);
  const mainMap = useRef<{ fit: MapFit; view: MapView; width: number; height: number } | null>(null);
  const current = settings.state.value;

  // The community list is asked for once the study first shows; a failure keeps the stored one.
  useEffect(() => {
    void boardsStore.refresh();
  }, []);

  useEffect(() => {
    let live = true;
    getTrackMap(pathOf(a)).then(
      (map) => live && setTrackMap(map),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [a]);

  // Playing: every animation frame advances by at most 100 ms of real time.
  useEffect(() => {
    if (!play.playing) return;
    let last = performance.now();
    let frame = requestAnimationFrame(function tick(now) {
      const elapsed = now - last;
      last = now;
      setPlay((state) => advance(state, elapsed, rate, length));
      frame = requestAnimationFrame(tick);
    });
    return () => cancelAnimationFrame(frame);
  }, [play.playing, rate, length]);

  const head = playHead(a, b, play.position, single ? "distance" : sync);
  const corners: Corner[] = useMemo(() => cornerRanges(props.zones, a.len), [props.zones, a]);
  const focused = corners.find((corner) => corner.zone === focusZone) ?? null;
  const marks = useMemo(() => (focused ? ([cornerMarks(a, focused), single ? null : cornerMarks(b, focused)] as const) : ([null, null] as const)), [focused, a, b, single]);
  const deltas = useMemo(() => (props.b ? new Map(corners.map((corner) => [corner.zone, cornerDelta(a, b, corner)])) : null), [corners, a, b, props.b]);
  // The learned map's boards with the community's and the driver's own, merged for display.
  const community = boardsStore.community.value;
  const mine = boardsStore.mine.value;
  const boards = useMemo(() => mergeForDisplay(trackMap, community, mine), [trackMap, community, mine]);
  const boardRefs = useMemo(() => {
    if (!focused) return [null, null] as const;
    const ref = (lap: PreparedLap, m: (typeof marks)[0]) =>
      m?.brake === null || !m ? null : boardReference(projectBoards(lap, boards), m.brake * lap.len, focused.from * lap.len, focused.to * lap.len);
    return [ref(a, marks[0]), single ? null : ref(b, marks[1])] as const;
  }, [focused, marks, boards]);

  const seekTo = (fraction: number) => setPlay(seekFraction(a, fraction));
  const focus = (zone: number | null) => {
    setFocusZone(zone);
    const corner = corners.find((c) => c.zone === zone);
    if (corner) seekTo(corner.from);
  };
  useEffect(() => {
    if (props.focusZone !== undefined && props.focusZone !== focusZone) focus(props.focusZone);
  }, [props.focusZone, corners]);
  useEffect(() => props.onFocusZone?.(focusZone), [focusZone]);
  useEffect(() => {
    headSeek.value = seekTo;
    return () => {
      headSeek.value = null;
      headFraction.value = null;
    };
  }, [a]);
  headFraction.value = head.fa;

  const colors = [driverColor(current.driverColors, 0), driverColor(current.driverColors, 1)] as const;
  const panels: BenchPanel[] = props.compact ? compactPanels(current.studyChart) : benchPanels(current.trackBench, current.trackLayout);
  const model: StudyModel = {
    a,
    b,
    single,
    names: props.names,
    colors,
    head,
    corners,
    focused,
    marks,
    trackMap,
    boards,
    mainMap: mainMap.current,
    firstMapId: panels.find((panel) => panel.type === "map")?.id ?? null,
    mapRequest,
    hideChart: props.compact ? () => settings.set({ studyChart: false }) : undefined,
    seekFraction: seekTo,
    focusZone: focus,
    setMainView: (view) => setMapRequest((last) => ({ view, seq: (last?.seq ?? 0) + 1 })),
    reportMainMap: (fit, view, width, height) => {
      mainMap.current = { fit, view, width, height };
    },
  };
  const setColor = (slot: 0 | 1, color: string) => {
    const list = Array.from({ length: 8 }, (_, i) => driverColor(current.driverColors, i));
    list[slot] = color;
    settings.set({ driverColors: list });
  };
  const noPositions = !a.x || !b.x;
  const render = (panel: BenchPanel) => {
    if ((panel.type === "map" || panel.type === "minimap") && noPositions) return <p class="study-note">{t("track.noPosition")}</p>;
    switch (panel.type) {
      case "laps":
        return <DriverCards model={model} rows={props.rows ?? [pickRow(props.a), props.b ? pickRow(props.b) : null]} onColor={setColor} />;
      case "map":
        return <MapPanel panel={panel} model={model} />;
      case "chart":
        return <ChartPanel panel={panel} model={model} />;
      case "minimap":
        return <MinimapPanel panel={panel} model={model} />;
      case "gg":
        return <GgPanel panel={panel} model={model} />;
    }
  };
  // The trace's speeds are m/s: the strip shows them in the speed unit.
  const speedIn = (ms: number) => speedText(ms, current.units);
  return (
    <div class="study" data-study="view" data-single={String(single)}>
      {props.compact && !current.studyChart && (
        <div class="study-bar">
          <button type="button" data-action="show-chart" onClick={() => settings.set({ studyChart: true })}>
            {t("corner.showChart")}
          </button>
        </div>
      )}
      {!props.compact && (
        <div class="study-bar">
          {!single && (
            <select data-study="sync" value={sync} onChange={(event) => setSync((event.currentTarget as HTMLSelectElement).value as SyncMode)}>
              <option value="time">{t("track.sync.time")}</option>
              <option value="distance">{t("track.sync.distance")}</option>
            </select>
          )}
          <button type="button" data-action="edit-bench" aria-pressed={editing} onClick={() => setEditing(!editing)}>
            {t("track.edit")}
          </button>
        </div>
      )}
      {editing ? (
        <BenchEditor panels={panels} single={single} save={(next) => settings.set({ trackBench: next as unknown as Record<string, unknown>[] })} close={() => setEditing(false)} />
      ) : (
        <>
          <CornerStrip model={model} deltas={deltas} boardRefs={boardRefs} speedText={speedIn} note={focused && props.cornerNote?.(focused.zone)} anyBoard={boards.length > 0} />
          <Workbench panels={panels} single={single} render={render} />
        </>
      )}
      <p class="study-hints">
        {!single && <span>{t(sync === "time" ? "track.syncHint.time" : "track.syncHint.distance")}</span>}
        <span>{t("track.phasesHint", { t: kThrottleOn, b: kBrakeOn })}</span>
        <span>{t("track.keys")}</span>
      </p>
      <PlayerBar
        playing={play.playing}
        disabled={length <= 0}
        value={play.position}
        max={length}
        label={playLabel(play.position, length)}
        rate={rate}
        keys={!editing}
        toggle={() => setPlay((state) => toggle(state, length))}
        restart={() => setPlay({ position: 0, playing: false })}
        step={(direction, long) => setPlay((state) => step(state, direction, long, length))}
        corner={
          corners.length
            ? (direction) => {
                const position = cornerJump(a, corners, head.fa, direction, length);
                const target = direction > 0 ? corners.find((c) => c.from > head.fa + 0.002) : [...corners].reverse().find((c) => c.from < head.fa - 0.002);
                setPlay({ position, playing: false });
                if (target) setFocusZone(target.zone);
              }
            : undefined
        }
        seek={(position) => setPlay({ position, playing: false })}
        setRate={setRate}
      />
    </div>
  );
}
