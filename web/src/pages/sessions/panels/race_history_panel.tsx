// Race history: what the live session tracking recorded about a race — the last observed
// standings, pit visits paired from the pit events, and the timeline of session events.
// Names, teams and numbers come from the game and are set as text.
import { useEffect, useState } from "preact/hooks";

import { persistence } from "../../../app/persistence";
import { call } from "../../../host";
import { currentLanguage, raceHistoryText } from "../../../i18n";
import type { Language } from "../../../settings/defaults";
import { durationText, kDash, lapTimeText } from "../../../viewer/time_text";
import {
  eventCount,
  eventTextName,
  isCompletedVisit,
  type Observation,
  pairPitVisits,
  type PitVisit,
  type RaceEvent,
  type RaceHistory,
  readRaceHistory,
  sortedStandings,
  standingDetail,
  stationaryMs,
} from "./race_history";

export const kRaceHistoryLimit = 500;

type Loaded = { state: "loading" } | { state: "failed" } | { state: "ready"; history: RaceHistory };

const formats = new Map<Language, Intl.DateTimeFormat>();
export function eventTimeText(lang: Language, ms: number | null): string {
  if (ms === null || !Number.isFinite(ms)) return kDash;
  const date = new Date(ms);
  if (Number.isNaN(date.getTime())) return kDash;
  let format = formats.get(lang);
  if (!format) formats.set(lang, (format = new Intl.DateTimeFormat(lang === "pt-BR" ? "pt-BR" : "en", { dateStyle: "medium", timeStyle: "medium" })));
  return format.format(date);
}

const lapTime = (ms: number | null) => (ms === null ? kDash : lapTimeText(ms));
const duration = (ms: number | null) => (ms === null ? kDash : durationText(ms));

// Answers to an older session, revision or retry are dropped.
function useRaceHistory(sessionId: string, retry: number): Loaded {
  const revision = persistence.revision.value;
  const [loaded, setLoaded] = useState<Loaded>({ state: "loading" });
  useEffect(() => {
    let live = true;
    setLoaded({ state: "loading" });
    call("session_race_history", { sessionId, limit: kRaceHistoryLimit }).then(
      (answer) => live && setLoaded({ state: "ready", history: readRaceHistory(answer) }),
      () => live && setLoaded({ state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [sessionId, revision, retry]);
  return loaded;
}

function Standings({ lang, observation }: { lang: Language; observation: Observation }) {
  const rh = (name: string) => raceHistoryText(lang, name);
  const provenance = observation.provenance === "normalizedTelemetry" ? rh("provenanceNormalizedTelemetry") : observation.provenance || kDash;
  return (
    <div data-part="standings">
      <h5>{rh("lastObserved")}</h5>
      <p class="report-hint">{rh("observationNotOfficial")}</p>
      <p class="report-hint">
        {eventTimeText(lang, observation.observedAtMs)} · {rh("provenanceLabel")}: {provenance} · {rh("positionObserved")}: {observation.position ?? kDash}
      </p>
      <table>
        <thead>
          <tr>
            <th>{rh("positionColumn")}</th>
            <th>{rh("carColumn")}</th>
            <th>{rh("lapsColumn")}</th>
            <th>{rh("lastLapColumn")}</th>
            <th>{rh("bestLapColumn")}</th>
            <th>{rh("gapColumn")}</th>
          </tr>
        </thead>
        <tbody>
          {observation.standings.length === 0 ? (
            <tr>
              <td colSpan={6} data-state="no-standings">
                {rh("noStandings")}
              </td>
            </tr>
          ) : (
            sortedStandings(observation.standings).map((s, i) => (
              <tr key={i} data-standing={s.position ?? ""}>
                <td>{s.position ?? kDash}</td>
                <td>
                  {s.name}
                  {standingDetail(s) !== "" && <small class="sessions-standing-detail">{standingDetail(s)}</small>}
                </td>
                <td>{s.laps ?? kDash}</td>
                <td>{lapTime(s.lastLapMs)}</td>
                <td>{lapTime(s.bestLapMs)}</td>
                <td>{duration(s.gapMs)}</td>
              </tr>
            ))
          )}
        </tbody>
      </table>
    </div>
  );
}

function VisitRow({ lang, visit }: { lang: Language; visit: PitVisit }) {
  const rh = (name: string) => raceHistoryText(lang, name);
  const completed = isCompletedVisit(visit);
  const exit = visit.end?.kind === "pitExit" ? eventTimeText(lang, visit.end.atMs) : rh("notObserved");
  return (
    <tr data-visit={completed ? "completed" : "incomplete"}>
      <td>{completed ? rh("completeVisit") : rh("incompleteVisit")}</td>
      <td data-cell="entry">{visit.entry ? eventTimeText(lang, visit.entry.atMs) : rh("notInLoadedWindow")}</td>
      <td data-cell="exit">{exit}</td>
      <td>{completed ? duration(visit.end?.durationMs ?? null) : kDash}</td>
      <td>{duration(stationaryMs(visit))}</td>
    </tr>
  );
}

function eventLine(lang: Language, event: RaceEvent): string {
  const rh = (name: string, values?: Record<string, string | number>) => raceHistoryText(lang, name, values);
  const parts = [rh(eventTextName(event.kind))];
  if (event.lap !== null) parts.push(rh("lapLabel", { lap: event.lap }));
  if (event.position !== null) parts.push(rh("positionLabel", { position: event.position }));
  if (event.kind === "pitInterrupted") parts.push(rh("incompleteVisit"));
  return parts.join(" · ");
}

function signalLine(observation: Observation | null): string {
  if (!observation) return "pitSignalUnknown";
  return observation.pitSignalAvailable ? "pitSignalAvailable" : "pitSignalUnavailable";
}

export function RaceHistoryPanel({ sessionId }: { sessionId: string }) {
  const lang = currentLanguage();
  const rh = (name: string, values?: Record<string, string | number>) => raceHistoryText(lang, name, values);
  const [retry, setRetry] = useState(0);
  const loaded = useRaceHistory(sessionId, retry);
  let body: preact.ComponentChildren;
  if (loaded.state === "loading") body = <p data-state="loading">{rh("loading")}</p>;
  else if (loaded.state === "failed")
    body = (
      <p class="report-banner" role="alert" data-state="failed">
        {rh("loadFailed")}{" "}
        <button type="button" data-action="retry" onClick={() => setRetry((n) => n + 1)}>
          {rh("retry")}
        </button>
      </p>
    );
  else {
    const { history } = loaded;
    const visits = pairPitVisits(history.events);
    const count = eventCount(history);
    body = (
      <>
        {history.observation ? <Standings lang={lang} observation={history.observation} /> : <p data-state="no-observation">{rh("noObservation")}</p>}
        <div data-part="pit-visits">
          <h5>{rh("pitVisits")}</h5>
          <p class="report-hint">{rh(signalLine(history.observation))}</p>
          <p class="report-hint">{rh("pitCoverageNote")}</p>
          {visits.length === 0 ? (
            <p data-state="no-visits">{rh("noPitVisits")}</p>
          ) : (
            <table>
              <thead>
                <tr>
                  <th>{rh("visitStatusColumn")}</th>
                  <th>{rh("entryColumn")}</th>
                  <th>{rh("exitColumn")}</th>
                  <th>{rh("pitIntervalColumn")}</th>
                  <th>{rh("stationaryColumn")}</th>
                </tr>
              </thead>
              <tbody>
                {visits.map((visit) => (
                  <VisitRow key={visit.id} lang={lang} visit={visit} />
                ))}
              </tbody>
            </table>
          )}
        </div>
        <div data-part="timeline">
          <h5>{rh("timeline")}</h5>
          <p class="report-hint" data-line="event-count">
            {count.key === "eventCountAll" ? rh("eventCountAll", { count: count.count }) : rh("eventCountPartial", { shown: count.shown, total: count.total })}
          </p>
          <p class="report-hint">{rh("eventWindowNote")}</p>
          {history.events.length === 0 ? (
            <p data-state="no-events">{rh("noEvents")}</p>
          ) : (
            <ol class="sessions-timeline">
              {history.events.map((event) => (
                <li key={event.id} data-event={event.kind}>
                  <time>{eventTimeText(lang, event.atMs)}</time> {eventLine(lang, event)}
                </li>
              ))}
            </ol>
          )}
        </div>
      </>
    );
  }
  return (
    <section class="sessions-panel" data-panel="race-history">
      <h4>{rh("title")}</h4>
      {body}
    </section>
  );
}
