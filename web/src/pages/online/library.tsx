// The selected team's library: the driver's eligible local sessions to upload, the team's
// shared sessions to import or remove, and the chosen session's coach feedback. Made anew for
// each account and team; every answer is used only while both are still shown.
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../app/ui_store";
import { followingDriver } from "../../dashboard/document/follow";
import { call } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { type Account, OnlineError, onlineStore, type Team } from "../../online";
import { useGuard } from "./guard";
import { type Feedback, type FeedbackStatus, kFeedbackStatuses, type LocalRow, readFeedbackList, readLocalPage, readSharedPage, type SharedSession } from "./readers";
import { kExerciseMax, kNoteMax, kPageSize, libraryKey, mayGiveFeedback, mayRemoveFeedback, mayRemoveSession, nextDisabled, uploadEligible } from "./rules";

const store = onlineStore;

// One formatter per language: `toLocaleString` makes a new one at every call, which for the
// lists' hundreds of rows cost most of a team change.
let formatter: { language: string; format: Intl.DateTimeFormat } | null = null;

export function dateTimeText(ms: number | null): string {
  if (ms === null || !Number.isFinite(ms)) return "—";
  const language = currentLanguage();
  if (formatter?.language !== language) formatter = { language, format: new Intl.DateTimeFormat(language, { dateStyle: "short", timeStyle: "short" }) };
  return formatter.format.format(ms);
}

interface Page<T> {
  items: T[];
  total: number;
  offset: number;
}

const kEmpty = { items: [], total: 0, offset: 0 };

function notFollowing(): void {
  if (followingDriver.value) throw new OnlineError("cancelled");
}

function Pager({ page, busy, go, name }: { page: Page<unknown>; busy: boolean; go: (offset: number) => void; name: string }) {
  return (
    <span class="online-pager" data-pager={name}>
      <button type="button" data-action="previous" disabled={busy || page.offset === 0} onClick={() => go(Math.max(0, page.offset - kPageSize))}>
        {t("online.previous")}
      </button>
      <button type="button" data-action="next" disabled={busy || nextDisabled(page.offset, page.total)} onClick={() => go(page.offset + kPageSize)}>
        {t("online.next")}
      </button>
    </span>
  );
}

export function TeamLibrary({ account, team }: { account: Account; team: Team }) {
  const guard = useGuard(store, account.id, team.id);
  const following = followingDriver.value;
  const [shared, setShared] = useState<Page<SharedSession>>(kEmpty);
  const [local, setLocal] = useState<Page<LocalRow>>(kEmpty);
  const [upload, setUpload] = useState<string | null>(null);
  const [chosen, setChosen] = useState<number | null>(null);
  const [feedback, setFeedback] = useState<Feedback[]>([]);

  const loadShared = async (current: () => boolean, offset: number) => {
    const page = readSharedPage(await store.client().call("session.list", { teamId: team.id, offset }));
    if (!current()) return;
    setShared({ ...page, offset });
    if (!page.items.some((session) => session.id === chosen)) {
      setChosen(null);
      setFeedback([]);
    }
  };
  const loadLocal = async (current: () => boolean, offset: number) => {
    const page = readLocalPage(await call("query_sessions", { filters: { origin: "own" }, offset, limit: kPageSize, sort: "newest" }));
    if (!current()) return;
    setLocal({ ...page, offset });
    setUpload(page.items[0]?.id ?? null);
  };
  const loadFeedback = async (current: () => boolean, sessionId: number) => {
    const list = readFeedbackList(await store.client().call("feedback.list", { teamId: team.id, sessionId }));
    if (current()) setFeedback(list);
  };

  // Both lists together; the first failure is the one shown.
  const reload = (sharedOffset: number, localOffset: number) =>
    guard.run(async (current) => {
      const steps = [loadShared(current, sharedOffset)];
      if (!followingDriver.value) steps.push(loadLocal(current, localOffset));
      await Promise.all(steps);
    });

  // Made anew per account and team, so it opens once.
  useEffect(() => {
    void reload(0, 0);
  }, []);

  const doUpload = () =>
    guard.run(async (current) => {
      notFollowing();
      const row = local.items.find((entry) => entry.id === upload);
      if (!row || !uploadEligible(row)) throw new OnlineError("invalidSession");
      const json = await call("export_online_session", { sessionId: row.id, driver: account.name });
      if (typeof json !== "string") throw new OnlineError("invalidSession");
      notFollowing();
      if (!current()) return;
      await store.client().call("session.upload", { teamId: team.id, json });
      notFollowing();
      if (current()) await loadShared(current, 0);
    });

  const doImport = (sessionId: number) =>
    guard.run(async (current) => {
      notFollowing();
      const answer = await store.client().call("session.get", { teamId: team.id, sessionId });
      const json = typeof answer === "object" && answer !== null ? (answer as { json?: unknown }).json : undefined;
      if (typeof json !== "string") throw new OnlineError("invalidSession");
      notFollowing();
      if (!current()) return;
      const imported = await call("import_session", { json });
      const id = typeof imported === "object" && imported !== null ? (imported as { sessionId?: unknown }).sessionId : undefined;
      if (current() && id !== undefined) ui.openAnalysis({ tab: "report", sessionId: id });
    });

  const doRemove = (sessionId: number) => {
    if (!window.confirm(t("online.confirmSession"))) return;
    void guard.run(async (current) => {
      await store.client().call("session.delete", { teamId: team.id, sessionId });
      if (current()) await loadShared(current, shared.offset);
    });
  };

  const choose = (sessionId: number | null) =>
    guard.run(async (current) => {
      setChosen(sessionId);
      setFeedback([]);
      if (sessionId !== null) await loadFeedback(current, sessionId);
    });

  const session = shared.items.find((entry) => entry.id === chosen) ?? null;
  const { busy } = guard;
  return (
    <section class="online-card online-library" data-part="library">
      <h3>
        {t("online.library")}{" "}
        <button type="button" data-action="refresh-library" disabled={busy} onClick={() => void reload(shared.offset, local.offset)}>
          {t("online.refreshLibrary")}
        </button>
      </h3>
      <p class="online-hint">{t("online.libraryHint")}</p>
      {busy && <p data-state="working">{t("online.working")}</p>}
      {guard.error !== null && (
        <p class="online-banner" data-library-error={guard.error}>
          {t(libraryKey(guard.error))}
        </p>
      )}
      {following ? (
        <p data-state="following">{t("online.disconnect")}</p>
      ) : (
        <div class="online-upload" data-part="upload">
          <p class="online-hint">{t("online.uploadHint")}</p>
          <div class="online-field">
            {t("online.localSession")}
            {local.items.length === 0 ? (
              <span data-state="no-local"> {t("online.noLocal")}</span>
            ) : (
              <select name="local" value={upload ?? ""} onChange={(e) => setUpload(e.currentTarget.value)}>
                {local.items.map((row) => (
                  <option key={row.id} value={row.id}>
                    {row.trackName} · {row.carName} · {dateTimeText(row.startedMs)}
                  </option>
                ))}
              </select>
            )}
          </div>
          <Pager page={local} busy={busy} name="local" go={(offset) => void guard.run((current) => loadLocal(current, offset))} />
          <button type="button" data-action="upload" disabled={busy || upload === null} onClick={() => void doUpload()}>
            {t("online.upload")}
          </button>
        </div>
      )}
      <div class="online-shared" data-part="shared">
        <div class="online-field">
          {t("online.sharedSession")}
          {shared.items.length === 0 ? (
            <span data-state="no-shared"> {t("online.noShared")}</span>
          ) : (
            <select name="shared" value={chosen === null ? "" : String(chosen)} onChange={(e) => void choose(e.currentTarget.value === "" ? null : Number(e.currentTarget.value))}>
              <option value="">—</option>
              {shared.items.map((entry) => (
                <option key={entry.id} value={String(entry.id)}>
                  {entry.driver} · {entry.trackName} · {entry.carName} · {dateTimeText(entry.startedMs)}
                </option>
              ))}
            </select>
          )}
        </div>
        <Pager page={shared} busy={busy} name="shared" go={(offset) => void guard.run((current) => loadShared(current, offset))} />
      </div>
      {session && (
        <div class="online-session" data-part="session" data-session={session.id}>
          <button type="button" data-action="import" disabled={busy || following} onClick={() => void doImport(session.id)}>
            {t("online.import")}
          </button>
          {mayRemoveSession(team.role, account.id, session.driverId) && (
            <button type="button" data-action="remove-session" disabled={busy} onClick={() => doRemove(session.id)}>
              {t("online.removeSession")}
            </button>
          )}
          <FeedbackList
            account={account}
            team={team}
            session={session}
            feedback={feedback}
            busy={busy}
            change={(step) =>
              guard.run(async (current) => {
                await step();
                if (current()) await loadFeedback(current, session.id);
              })
            }
          />
        </div>
      )}
    </section>
  );
}

interface FeedbackProps {
  account: Account;
  team: Team;
  session: SharedSession;
  feedback: Feedback[];
  busy: boolean;
  // Runs one change through the library's guard, then reloads the list.
  change: (step: () => Promise<unknown>) => Promise<void>;
}

function lapLabel(session: SharedSession, lapId: number | null): string {
  if (lapId === null) return t("online.wholeSession");
  const lap = session.laps.find((entry) => entry.lapId === lapId);
  return t("online.lap", { n: lap ? lap.number : "?" });
}

function FeedbackList({ account, team, session, feedback, busy, change }: FeedbackProps) {
  const base = { teamId: team.id, sessionId: session.id };
  const own = account.id === session.driverId;
  const remove = (id: number) => {
    if (window.confirm(t("online.confirmFeedback"))) void change(() => store.client().call("feedback.delete", { ...base, feedbackId: id }));
  };
  return (
    <div class="online-feedback" data-part="feedback">
      <h4>{t("online.feedback")}</h4>
      {feedback.length === 0 && <p class="online-hint">{t("online.noFeedback")}</p>}
      <ul>
        {feedback.map((entry) => (
          <li key={entry.id} data-feedback={entry.id}>
            <p>
              <strong class="online-text">{entry.author}</strong> · {lapLabel(session, entry.lapId)}
            </p>
            <p class="online-text" data-field="note">
              {entry.note}
            </p>
            {entry.exercise !== "" && (
              <p class="online-text" data-field="exercise">
                {t("online.exercise")}: {entry.exercise}
              </p>
            )}
            {own ? (
              <select
                name="status"
                value={entry.status}
                disabled={busy}
                onChange={(e) => void change(() => store.client().call("feedback.status", { ...base, feedbackId: entry.id, status: e.currentTarget.value as FeedbackStatus }))}
              >
                {kFeedbackStatuses.map((status) => (
                  <option key={status} value={status}>
                    {t(`online.${status}`)}
                  </option>
                ))}
              </select>
            ) : (
              <span data-field="status">{t(`online.${entry.status}`)}</span>
            )}
            {mayRemoveFeedback(team.role, account.id, entry.authorId) && (
              <button type="button" data-action="remove-feedback" disabled={busy} onClick={() => remove(entry.id)}>
                {t("online.removeFeedback")}
              </button>
            )}
          </li>
        ))}
      </ul>
      {mayGiveFeedback(team.role) && <FeedbackForm session={session} busy={busy} send={(fields) => change(() => store.client().call("feedback.create", { ...base, ...fields }))} />}
    </div>
  );
}

function FeedbackForm({ session, busy, send }: { session: SharedSession; busy: boolean; send: (fields: Record<string, unknown>) => Promise<void> }) {
  const [lap, setLap] = useState("");
  const [note, setNote] = useState("");
  const [exercise, setExercise] = useState("");
  const submit = async (event: Event) => {
    event.preventDefault();
    if (busy || note.trim() === "") return;
    await send({ lapId: lap === "" ? null : Number(lap), note, exercise });
    setNote("");
    setExercise("");
  };
  return (
    <form class="online-feedback-form" data-form="feedback" onSubmit={submit}>
      <select name="lap" value={lap} onChange={(e) => setLap(e.currentTarget.value)}>
        <option value="">{t("online.wholeSession")}</option>
        {session.laps.map((entry) => (
          <option key={entry.lapId} value={String(entry.lapId)}>
            {entry.number} · {entry.timeMs === null ? "—" : `${(entry.timeMs / 1000).toFixed(3)}s`}
          </option>
        ))}
      </select>
      <label>
        {t("online.note")}
        <textarea name="note" required maxLength={kNoteMax} value={note} onInput={(e) => setNote(e.currentTarget.value)} />
      </label>
      <label>
        {t("online.exercise")}
        <textarea name="exercise" maxLength={kExerciseMax} value={exercise} onInput={(e) => setExercise(e.currentTarget.value)} />
      </label>
      <button type="submit" data-action="add-feedback" disabled={busy || note.trim() === ""}>
        {t("online.addFeedback")}
      </button>
    </form>
  );
}
