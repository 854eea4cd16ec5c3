// The Tracks page's card for marking braking boards from the stopped car: the board's number,
// side and unit, the car read ten times a second, the status line, the mark with its
// comparison against the estimate, the sending area and the driver's marks on this track.
import { useEffect, useRef, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { boardsStore } from "../../boards";
import { boardLabel, canMark, type CarState, HeadingTracker, kBoardNumbers, markFromCar, statusKey, trackName } from "../../boards/marking";
import { trackIdentity } from "../../boards/geometry";
import { telemetry } from "../../host";
import { t } from "../../i18n";
import { onlineStore } from "../../online";
import { gameById, gameFillsChannel, type GameId } from "../../registry";
import { getTrackMap, type TrackMap } from "../../trackmap";
import { useTelemetryPart } from "../sessions/live";

export const kOpenKey = "varnell.section.boards";
const kReadEveryMs = 100;
const kShownStep = 0.05;
const kMinTrackPoints = 10;
const kPointsBucket = 200;

function readOpen(): boolean {
  try {
    return window.localStorage.getItem(kOpenKey) === "1";
  } catch {
    return false;
  }
}

function writeOpen(open: boolean): void {
  try {
    window.localStorage.setItem(kOpenKey, open ? "1" : "0");
  } catch {
    // The card opens collapsed next time; nothing else depends on it.
  }
}

interface Shown {
  x: number;
  z: number;
  speed: number;
}

const moved = (a: number, b: number) => (Number.isFinite(a) !== Number.isFinite(b) ? true : Number.isFinite(a) && Math.abs(a - b) >= kShownStep);

// The car ten times a second; the shown values change only by 0.05 or more.
function useCar(): { shown: Shown; heading: HeadingTracker } {
  const heading = useRef(new HeadingTracker()).current;
  const [shown, setShown] = useState<Shown>({ x: Number.NaN, z: Number.NaN, speed: Number.NaN });
  useEffect(() => {
    let last = shown;
    const read = () => {
      const x = telemetry.readId("motion.position.x");
      const z = telemetry.readId("motion.position.z");
      const speed = telemetry.readId("vehicle.speed");
      heading.update(x, z);
      if (moved(x, last.x) || moved(z, last.z) || moved(speed, last.speed)) {
        last = { x, z, speed };
        setShown(last);
      }
    };
    read();
    const timer = setInterval(read, kReadEveryMs);
    return () => clearInterval(timer);
  }, []);
  return { shown, heading };
}

interface TrackLine {
  id: string | null;
  bucket: number;
  count: number;
}

const sameLine = (a: TrackLine, b: TrackLine) => a.id === b.id && a.bucket === b.bucket && a.count >= kMinTrackPoints === b.count >= kMinTrackPoints;

// The session's current track line asked as a track map, again when the track, the game or the
// number of points in 200s changes.
function useTrackMap(game: string): TrackMap | null {
  const line = useTelemetryPart(
    "session",
    () => {
      const count = telemetry.session?.track.points.length ?? 0;
      return { id: telemetry.session?.track.id ?? null, bucket: Math.floor(count / kPointsBucket), count };
    },
    sameLine,
  );
  const [map, setMap] = useState<TrackMap | null>(null);
  useEffect(() => {
    const points = telemetry.session?.track.points ?? [];
    if (points.length < kMinTrackPoints) {
      setMap(null);
      return;
    }
    let current = true;
    getTrackMap(points as [number, number][], game).then(
      (answer) => current && setMap(answer),
      () => current && setMap(null),
    );
    return () => {
      current = false;
    };
  }, [line.id, line.bucket, line.count >= kMinTrackPoints, game]);
  return map;
}

function Choices(props: { n: number; feet: boolean; left: boolean; onChange: (patch: Partial<{ n: number; feet: boolean; left: boolean }>) => void }) {
  const { n, feet, left, onChange } = props;
  return (
    <div class="boards-choices">
      <label>
        {t("boards.mark.number")}
        <select data-field="board-number" value={String(n)} onChange={(event) => onChange({ n: Number((event.currentTarget as HTMLSelectElement).value) })}>
          {kBoardNumbers.map((value) => (
            <option key={value} value={String(value)}>
              {value}
            </option>
          ))}
        </select>
      </label>
      <fieldset>
        <legend>{t("boards.mark.side")}</legend>
        <label>
          <input type="radio" name="board-side" data-field="side-left" checked={left} onChange={() => onChange({ left: true })} />
          {t("boards.mark.left")}
        </label>
        <label>
          <input type="radio" name="board-side" data-field="side-right" checked={!left} onChange={() => onChange({ left: false })} />
          {t("boards.mark.right")}
        </label>
      </fieldset>
      <fieldset>
        <legend>{t("boards.mark.unit")}</legend>
        <label>
          <input type="radio" name="board-unit" data-field="unit-metres" checked={!feet} onChange={() => onChange({ feet: false })} />
          {t("boards.mark.metres")}
        </label>
        <label>
          <input type="radio" name="board-unit" data-field="unit-feet" checked={feet} onChange={() => onChange({ feet: true })} />
          {t("boards.mark.feet")}
        </label>
      </fieldset>
    </div>
  );
}

function SendingArea() {
  const unsent = boardsStore.mine.value.filter((mark) => !mark.sent).length;
  const signedIn = onlineStore.account.value !== null;
  const error = boardsStore.error.value;
  const sending = boardsStore.sending.value;
  if (boardsStore.mine.value.length === 0) return null;
  return (
    <div class="boards-sending" data-part="sending">
      {error !== null && (
        <p class="tracks-banner" data-state="send-error">
          {t("boards.mark.error", { code: error })}
        </p>
      )}
      {unsent === 0 ? (
        <p class="tracks-hint" data-state="all-sent">
          {t("boards.mark.allSent")}
        </p>
      ) : signedIn ? (
        <button type="button" data-action="send-marks" disabled={sending} onClick={() => void boardsStore.send()}>
          {sending ? t("boards.mark.sending") : t("boards.mark.send", { n: unsent })}
        </button>
      ) : (
        <p class="tracks-hint" data-state="sign-in">
          {t("boards.mark.signIn", { n: unsent })}{" "}
          <button type="button" data-action="open-online" onClick={() => ui.setPage("online")}>
            {t("boards.mark.openOnline")}
          </button>
        </p>
      )}
    </div>
  );
}

function OwnMarks({ track }: { track: string | null }) {
  const marks = boardsStore.mine.value;
  const here = track === null ? [] : marks.filter((mark) => mark.trackKey === track);
  const elsewhere = marks.length - here.length;
  return (
    <div class="boards-own">
      {here.length > 0 && (
        <ul class="boards-marks">
          {here.map((mark) => (
            <li key={mark.id} data-mark={mark.id} data-sent={mark.sent ? "1" : "0"}>
              <strong class={mark.sent ? "boards-sent" : "boards-unsent"}>{boardLabel(mark.n, mark.feet)}</strong>
              <span>{t(mark.left ? "boards.mark.left" : "boards.mark.right")}</span>
              <span>{t(mark.sent ? "boards.mark.waiting" : "boards.mark.notSent")}</span>
              <button type="button" data-action="remove-mark" onClick={() => boardsStore.remove(mark.id)}>
                {t("boards.mark.remove")}
              </button>
            </li>
          ))}
        </ul>
      )}
      {elsewhere > 0 && <p class="tracks-hint">{t("boards.mark.otherTracks", { n: elsewhere })}</p>}
    </div>
  );
}

const positionText = (shown: Shown) =>
  Number.isFinite(shown.x) && Number.isFinite(shown.z)
    ? `${shown.x.toFixed(1)}, ${shown.z.toFixed(1)} m · ${Number.isFinite(shown.speed) ? shown.speed.toFixed(2) : "—"} m/s`
    : "—";

function MarkingBody({ game }: { game: string }) {
  const [choice, setChoice] = useState({ n: 100, feet: false, left: true });
  const [report, setReport] = useState<string | null>(null);
  const { shown, heading } = useCar();
  const map = useTrackMap(game);
  useEffect(() => {
    void boardsStore.refresh();
  }, []);
  const car: CarState = { reportsPosition: gameFillsChannel(game as GameId, "motion.position.x"), x: shown.x, z: shown.z, speed: shown.speed, trackMatched: map !== null };
  const gameName = gameById(game)?.name ?? game;
  const key = statusKey(car);
  const mark = () => {
    if (!map || !canMark(car)) return;
    const made = markFromCar(map, game, choice, shown.x, shown.z, heading.hx, heading.hz);
    boardsStore.add(made.fields);
    const { report: said } = made;
    setReport(said.key === "boards.mark.doneVs" ? t(said.key, { n: said.values.n, m: said.values.m, dir: t(`boards.mark.${said.values.dir}`) }) : t(said.key, said.values));
    if (onlineStore.account.value !== null) void boardsStore.send();
  };
  return (
    <div class="boards-body">
      <p class="tracks-hint">{t("boards.mark.lead")}</p>
      <div class="boards-steps">
        <p>{t("boards.mark.step1")}</p>
        <p>{t("boards.mark.step2")}</p>
        <p>{t("boards.mark.step3")}</p>
      </div>
      <Choices {...choice} onChange={(patch) => setChoice({ ...choice, ...patch })} />
      <p class="boards-status" data-status={key}>
        {map && <strong data-part="track-name">{trackName(map)}</strong>} <span data-part="status">{t(key, { game: gameName })}</span>
      </p>
      <p class="tracks-hint" data-part="position">
        {positionText(shown)}
      </p>
      <button type="button" class="boards-mark" data-action="mark-board" disabled={!canMark(car)} onClick={mark}>
        {t("boards.mark.button", { n: boardLabel(choice.n, choice.feet) })}
      </button>
      {report !== null && (
        <p class="tracks-hint" data-part="report">
          {report}
        </p>
      )}
      <SendingArea />
      <OwnMarks track={map ? trackIdentity(map) : null} />
    </div>
  );
}

export function BoardsCard({ game }: { game: string }) {
  const [open, setOpen] = useState(readOpen);
  const toggle = () => {
    writeOpen(!open);
    setOpen(!open);
  };
  return (
    <section class="tracks-card" data-section="boards" data-open={open ? "1" : "0"}>
      <h3>
        <button type="button" class="boards-toggle" data-action="toggle-boards" aria-expanded={open} onClick={toggle}>
          {t("boards.mark.title")}
        </button>
      </h3>
      {open && <MarkingBody game={game} />}
    </section>
  );
}
