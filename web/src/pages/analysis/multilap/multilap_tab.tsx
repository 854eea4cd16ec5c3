// "Multiple laps": two to four slots of stored laps of one car and track, one to six channels,
// a frozen request, and the laps overlaid per channel with a replay on a 50 ms clock.
import { useEffect, useMemo, useRef, useState } from "preact/hooks";

import { persistence } from "../../../app/persistence";
import { followingDriver } from "../../../dashboard/document/follow";
import { dashboardStore } from "../../../dashboard/live";
import { call } from "../../../host";
import { currentLanguage, t } from "../../../i18n";
import { carDisplayName, trackDisplayName } from "../../../i18n/names";
import { settings } from "../../../settings/current";
import { driverColor } from "../../../settings/helpers";
import { PlayerBar } from "../../../study/view/player_bar";
import { channelLabel } from "../../../viewer/channel_text";
import { lapTimeText, signedSeconds } from "../../../viewer/time_text";
import { channelById } from "../../../registry";
import { type SessionRow, readSessionPage } from "../../sessions/answers";
import { sameKnownContext } from "../../sessions/compare";
import { cursorAt, kReplayTickMs, multilapSeek, replayEnd, replayStep, seekTime } from "../multilap_replay";
import { type ChannelView, cellText, channelView, lengthsDiffer } from "./channel_view";
import { addSlot, chooseSlot, initialChoice, kMaxChannels, kMaxSlots, loadBlock, type MultilapChoice, multilapRequest, removeSlot, type Slot } from "./choice";
import { kDashes, kPlotH, kPlotW, type MultilapReport, plotPath, plotRange, readMultilap } from "./report";

const kLetters = ["A", "B", "C", "D"] as const;
const kPage = 50;

interface SlotLap {
  lapId: string;
  number: number;
  timeMs: number | null;
  valid: boolean;
  estimated: boolean;
}

function readSlotLaps(answer: unknown): { laps: SlotLap[]; truncated: boolean } {
  const r = typeof answer === "object" && answer !== null ? (answer as Record<string, unknown>) : {};
  const laps = (Array.isArray(r.laps) ? r.laps : []).flatMap((v): SlotLap[] => {
    if (typeof v !== "object" || v === null) return [];
    const l = v as Record<string, unknown>;
    if (typeof l.lapId !== "string" || l.lapId === "") return [];
    return [
      {
        lapId: l.lapId,
        number: typeof l.number === "number" ? l.number : 0,
        timeMs: typeof l.timeMs === "number" ? l.timeMs : null,
        valid: l.valid === true,
        estimated: l.estimated === true,
      },
    ];
  });
  return { laps, truncated: r.truncated === true };
}

const usable = (row: SessionRow) => row.laps > 0 && row.gameId !== "" && row.carKey !== "" && row.trackKey !== "";
const rowName = (row: SessionRow) => row.driver || t("compare.you");

function SlotChoice({
  letter,
  slot,
  rows,
  onChange,
  onRemove,
}: {
  letter: string;
  slot: Slot;
  rows: readonly SessionRow[];
  onChange: (slot: Slot) => void;
  onRemove?: () => void;
}) {
  const lang = currentLanguage();
  const [laps, setLaps] = useState<{ laps: SlotLap[]; truncated: boolean } | "loading" | "failed" | null>(null);
  const [retry, setRetry] = useState(0);
  const sessionId = slot.session?.id ?? "";
  useEffect(() => {
    let live = true;
    setLaps(sessionId === "" ? null : "loading");
    if (sessionId !== "")
      call("multilap_laps", { sessionId }).then(
        (answer) => live && setLaps(readSlotLaps(answer)),
        () => live && setLaps("failed"),
      );
    return () => {
      live = false;
    };
  }, [sessionId, retry]);
  const offered = slot.session && !rows.some((r) => r.id === sessionId) ? [slot.session, ...rows] : rows;
  const list = typeof laps === "object" && laps !== null ? laps.laps : [];
  return (
    <div class="analysis-picker" data-slot={letter}>
      <select
        data-choice="session"
        aria-label={t("multilap.session", { letter })}
        value={sessionId}
        onChange={(event) => onChange({ session: offered.find((r) => r.id === event.currentTarget.value) ?? null, lapId: "" })}
      >
        <option value="">{t("compare.pickSession")}</option>
        {offered.map((r) => (
          <option key={r.id} value={r.id}>
            {[rowName(r), carDisplayName(r.carName, lang), trackDisplayName(r.trackName, lang), r.title || new Date(r.startedMs).toLocaleDateString()].join(" · ")}
          </option>
        ))}
      </select>
      <select
        data-choice="lap"
        aria-label={t("multilap.lap", { letter })}
        disabled={list.length === 0}
        value={slot.lapId}
        onChange={(event) => onChange({ ...slot, lapId: event.currentTarget.value })}
      >
        <option value="">{t("multilap.chooseLap")}</option>
        {list.map((l, at) => (
          <option key={l.lapId} value={l.lapId}>
            {`${t("report.lapOf", { n: l.number })} · ${lapTimeText(l.timeMs ?? Number.NaN)}${l.valid ? "" : ` · ${t("report.invalid")}`}${l.estimated ? ` · ${t("multilap.estimated")}` : ""} · #${at + 1}`}
          </option>
        ))}
      </select>
      {laps === "loading" && <small>{t("report.loading")}</small>}
      {typeof laps === "object" && laps !== null && laps.laps.length === 0 && <small>{t("compare.noDetail")}</small>}
      {typeof laps === "object" && laps !== null && laps.truncated && <small>{t("multilap.lapsLimited")}</small>}
      {laps === "failed" && (
        <small>
          {t("multilap.loadError")}{" "}
          <button type="button" onClick={() => setRetry((n) => n + 1)}>
            {t("cornerProgress.retry")}
          </button>
        </small>
      )}
      {onRemove && (
        <button type="button" onClick={onRemove}>
          {t("multilap.remove", { letter })}
        </button>
      )}
    </div>
  );
}

function Plot({ report, view, cursor, colors, seek }: { report: MultilapReport; view: ChannelView; cursor: number; colors: string[]; seek: (i: number) => void }) {
  const lang = currentLanguage();
  const points = report.axis.length;
  const label = view.def ? channelLabel(view.def, lang) : view.id;
  const cx = 30 + (points > 1 ? cursor / (points - 1) : 0) * 740;
  // The lines, grid and range labels are made once per answer: the replay's ticks change only
  // the cursor, and an unchanged element tree is skipped by the renderer.
  const colorKey = colors.join();
  const drawn = useMemo(() => {
    const range = view.unitsUnknown ? null : plotRange(view.series);
    if (!range) return null;
    return (
      <g>
        {[15, 62, 110].map((y) => (
          <line key={y} x1={30} x2={770} y1={y} y2={y} class="analysis-chart-zero" />
        ))}
        <text x={774} y={19} class="analysis-chart-label">
          {range[1].toFixed(2)}
        </text>
        <text x={774} y={114} class="analysis-chart-label">
          {range[0].toFixed(2)}
        </text>
        {view.series.map((s, at) => (
          <path
            key={at}
            d={plotPath(s, points, range, view.steps)}
            fill="none"
            stroke={colors[at]}
            stroke-width={1.5}
            stroke-dasharray={kDashes[at]}
            vector-effect="non-scaling-stroke"
          />
        ))}
      </g>
    );
  }, [view, points, colorKey]);
  return (
    <figure class="analysis-multilap-plot" data-multilap="plot" data-channel={view.id}>
      <figcaption>
        {label}
        {view.unit ? ` [${view.unit}]` : ""}
      </figcaption>
      {view.unitsUnknown ? (
        <p class="analysis-hint">{t("multilap.mixedUnits")}</p>
      ) : drawn ? (
        // biome-ignore lint/a11y/useKeyWithClickEvents: the player bar seeks the same cursor by keyboard
        <svg
          viewBox={`0 0 ${kPlotW} ${kPlotH}`}
          preserveAspectRatio="none"
          role="img"
          aria-label={label}
          onClick={(event) => {
            const box = (event.currentTarget as SVGSVGElement).getBoundingClientRect();
            const at = multilapSeek(event.clientX - box.left, box.width, points);
            if (at !== null) seek(at);
          }}
        >
          {drawn}
          <line x1={cx} x2={cx} y1={10} y2={115} class="analysis-chart-head" vector-effect="non-scaling-stroke" />
        </svg>
      ) : (
        <p class="analysis-hint">{t("multilap.noChannel")}</p>
      )}
    </figure>
  );
}

function Comparison({ report, names }: { report: MultilapReport; names: string[] }) {
  const colors = report.laps.map((_, at) => driverColor(settings.state.value.driverColors, at));
  const clock = report.alignment === "time" ? report.axis : (report.laps[0]?.elapsedMs ?? []);
  const end = replayEnd(clock);
  const [time, setTime] = useState(0);
  const [playing, setPlaying] = useState(false);
  const [rate, setRate] = useState(1);
  const last = useRef(0);
  useEffect(() => {
    if (!playing) return;
    last.current = performance.now();
    const timer = setInterval(() => {
      const now = performance.now();
      setTime((at) => {
        const next = replayStep(at, now - last.current, rate, end);
        if (next >= end) setPlaying(false);
        return next;
      });
      last.current = now;
    }, kReplayTickMs);
    const hide = () => document.hidden && setPlaying(false);
    document.addEventListener("visibilitychange", hide);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", hide);
    };
  }, [playing, rate, end]);
  const cursor = cursorAt(clock, time);
  const seek = (index: number) => {
    setPlaying(false);
    setTime(seekTime(clock, Math.min(report.axis.length - 1, Math.max(0, index))));
  };
  const axisValue = report.axis[cursor] ?? null;
  const label = axisValue === null ? "—" : report.alignment === "distance" ? `${Number((axisValue * 100).toFixed(1))}%` : lapTimeText(axisValue);
  const units = settings.state.value.units;
  const views = useMemo(() => report.channels.map((channel) => channelView(report, channel, units)), [report, units]);
  return (
    <div data-multilap="comparison">
      <p class="analysis-hint">{t(report.alignment === "distance" ? "multilap.distanceHint" : "multilap.timeHint")}</p>
      <p class="analysis-hint">{t("multilap.sampling")}</p>
      {lengthsDiffer(report) && <p class="study-note study-warning">{t("multilap.lengthWarning")}</p>}
      <ul class="analysis-legend">
        {report.laps.map((l, at) => (
          <li key={kLetters[at]} style={{ color: colors[at] }}>
            {`${kLetters[at]} · ${names[at] ?? ""} · ${t("report.lapOf", { n: l.number })} · ${lapTimeText(l.timeMs ?? Number.NaN)}${l.partial ? ` · ${t("multilap.partial")}` : ""}${l.flagged ? ` · ${t("multilap.flagged")}` : ""}`}
          </li>
        ))}
      </ul>
      <p class="analysis-hint">{t("multilap.legend")}</p>
      <PlayerBar
        playing={playing}
        disabled={end === 0}
        value={cursor}
        max={Math.max(0, report.axis.length - 1)}
        label={label}
        rate={rate}
        toggle={() => {
          if (!playing && time >= end) setTime(0);
          setPlaying(!playing);
        }}
        restart={() => seek(0)}
        step={(direction, long) => seek(cursor + direction * (long ? 10 : 1))}
        seek={seek}
        setRate={setRate}
      />
      {views.map((view) => (
        <Plot key={view.id} report={report} view={view} cursor={cursor} colors={colors} seek={seek} />
      ))}
      <table class="analysis-table" data-multilap="values">
        <thead>
          <tr>
            <th />
            {report.laps.map((_, at) => (
              <th key={kLetters[at]} style={{ color: colors[at] }}>
                {kLetters[at]}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          <tr>
            <td>{t("multilap.recordedTime")}</td>
            {report.laps.map((l, at) => (
              <td key={kLetters[at]}>{l.elapsedMs[cursor] == null ? "—" : lapTimeText(l.elapsedMs[cursor] as number)}</td>
            ))}
          </tr>
          {report.alignment === "distance" && (
            <tr>
              <td>{t("multilap.delta")}</td>
              {report.laps.map((l, at) => {
                const mine = l.elapsedMs[cursor] ?? null;
                const base = report.laps[0]?.elapsedMs[cursor] ?? null;
                return <td key={kLetters[at]}>{mine === null || base === null ? "—" : `${signedSeconds((mine - base) / 1000, 3)} s`}</td>;
              })}
            </tr>
          )}
          {views.map((view) => (
            <tr key={view.id}>
              <td>{view.def ? channelLabel(view.def, currentLanguage()) : view.id}</td>
              {report.laps.map((_, at) => (
                <td key={kLetters[at]}>{cellText(view, at, cursor)}</td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

function Builder() {
  const game = dashboardStore.game.value;
  const [choice, setChoice] = useState<MultilapChoice>(initialChoice);
  const { slots, channels, alignment, offset } = choice;
  const setChannels = (change: (now: string[]) => string[]) => setChoice((c) => ({ ...c, channels: change(c.channels) }));
  const setOffset = (next: number) => setChoice((c) => ({ ...c, offset: next }));
  const [refresh, setRefresh] = useState(0);
  const [candidates, setCandidates] = useState<{ rows: SessionRow[]; total: number; channels: string[] } | "loading" | "failed">("loading");
  const a = slots[0]?.session ?? null;
  useEffect(() => {
    let live = true;
    setCandidates("loading");
    const filters: Record<string, string> = { gameId: game };
    if (a) {
      filters.carKey = a.carKey;
      filters.trackKey = a.trackKey;
    }
    Promise.all([call("query_sessions", { filters, offset, limit: kPage, sort: "newest" }), call("multilap_channels")]).then(
      ([page, list]) => {
        if (!live) return;
        const read = readSessionPage(page);
        setCandidates({
          rows: read.items.filter((r) => usable(r) && (!a || sameKnownContext(a, r))),
          total: read.total,
          channels: Array.isArray(list) ? list.filter((c): c is string => typeof c === "string") : [],
        });
      },
      () => live && setCandidates("failed"),
    );
    return () => {
      live = false;
    };
  }, [game, offset, a?.carKey, a?.trackKey, refresh]);
  const request = multilapRequest(choice);
  const requestKey = JSON.stringify(request);
  const [frozen, setFrozen] = useState<string | null>(null);
  const [result, setResult] = useState<{ key: string; report: MultilapReport } | "loading" | "failed" | null>(null);
  const block = loadBlock(choice);
  const load = () => {
    setFrozen(requestKey);
    setResult("loading");
    call("multilap_compare", request).then(
      (answer) => setResult({ key: requestKey, report: readMultilap(answer) }),
      () => setResult("failed"),
    );
  };
  const setSlot = (at: number, slot: Slot) => setChoice((c) => chooseSlot(c, at, slot));
  const rows = typeof candidates === "object" ? candidates.rows : [];
  const offeredChannels = typeof candidates === "object" ? candidates.channels : [];
  const lang = currentLanguage();
  const total = typeof candidates === "object" ? candidates.total : 0;
  return (
    <div class="analysis-multilap" data-tab-body="multilap">
      {candidates === "failed" && (
        <p class="study-note study-warning">
          {t("multilap.loadError")}{" "}
          <button type="button" onClick={() => setRefresh((n) => n + 1)}>
            {t("cornerProgress.retry")}
          </button>
        </p>
      )}
      <div class="analysis-toolbar">
        <button type="button" disabled={offset === 0 || candidates === "loading"} onClick={() => setOffset(Math.max(0, offset - kPage))}>
          {t("multilap.previous")}
        </button>
        <span>{t("multilap.page", { n: Math.floor(offset / kPage) + 1, total })}</span>
        <button type="button" disabled={offset + kPage >= total || candidates === "loading"} onClick={() => setOffset(offset + kPage)}>
          {t("multilap.next")}
        </button>
        <button
          type="button"
          onClick={() => {
            setResult(null);
            setFrozen(null);
            setRefresh((n) => n + 1);
          }}
        >
          {t("multilap.refresh")}
        </button>
      </div>
      {typeof candidates === "object" && rows.length === 0 && <p class="study-note">{t("multilap.noSessions")}</p>}
      {slots.map((slot, at) => (
        <SlotChoice
          key={kLetters[at]}
          letter={kLetters[at] as string}
          slot={slot}
          rows={rows}
          onChange={(s) => setSlot(at, s)}
          {...(at >= 2 ? { onRemove: () => setChoice((c) => removeSlot(c, at)) } : {})}
        />
      ))}
      <button type="button" data-action="multilap-add-lap" disabled={slots.length >= kMaxSlots} onClick={() => setChoice(addSlot)}>
        {t("multilap.addLap")}
      </button>
      <div class="analysis-toolbar">
        {channels.map((c, at) => (
          <span key={`${at}-${c}`}>
            <select
              data-multilap="channel"
              aria-label={t("multilap.channelN", { n: at + 1 })}
              value={c}
              onChange={(event) => {
                const value = event.currentTarget.value;
                setChannels((now) => now.map((x, i) => (i === at ? value : x)));
              }}
            >
              {offeredChannels.map((id) => {
                const def = channelById(id);
                return (
                  <option key={id} value={id} disabled={id !== c && channels.includes(id)}>
                    {def ? channelLabel(def, lang) : id}
                  </option>
                );
              })}
            </select>
            {channels.length > 1 && (
              <button type="button" onClick={() => setChannels((now) => now.filter((_, i) => i !== at))}>
                {t("multilap.removeChannel", { n: at + 1 })}
              </button>
            )}
          </span>
        ))}
        <button
          type="button"
          data-action="multilap-add-channel"
          disabled={channels.length >= kMaxChannels || offeredChannels.every((id) => channels.includes(id))}
          onClick={() => {
            const next = offeredChannels.find((id) => !channels.includes(id));
            if (next) setChannels((now) => [...now, next]);
          }}
        >
          {t("multilap.addChannel")}
        </button>
        <select
          aria-label={t("multilap.alignment")}
          value={alignment}
          onChange={(event) => {
            const value = event.currentTarget.value === "time" ? "time" : "distance";
            setChoice((c) => ({ ...c, alignment: value }));
          }}
        >
          <option value="distance">{t("multilap.distance")}</option>
          <option value="time">{t("multilap.time")}</option>
        </select>
        <button type="button" data-action="multilap-load" disabled={block !== null || result === "loading"} onClick={load}>
          {t("multilap.load")}
        </button>
      </div>
      {block === "duplicate" && <p class="study-note study-warning">{t("multilap.duplicates")}</p>}
      {result === "failed" && frozen === requestKey && (
        <p class="study-note study-warning">
          {t("multilap.compareError")}{" "}
          <button type="button" onClick={load}>
            {t("cornerProgress.retry")}
          </button>
        </p>
      )}
      {typeof result === "object" && result !== null && result.key === requestKey && (
        <Comparison report={result.report} names={slots.map((s) => (s.session ? rowName(s.session) : ""))} />
      )}
    </div>
  );
}

// Rebuilt from the start when the game, the follow state or the stored data change.
export function MultilapTab() {
  const key = `${dashboardStore.game.value}:${followingDriver.value}:${persistence.revision.value}`;
  return <Builder key={key} />;
}
