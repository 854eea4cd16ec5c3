// The challenges at the foot of the Online page: the list in pages of 50, a challenge's board
// in pages of 50, entering it with a shared session, withdrawing, deleting and creating.
// Made anew for each account and team.
import { useEffect, useState } from "preact/hooks";

import { currentLanguage } from "../../../i18n";
import { type Account, onlineStore, type Team } from "../../../online";
import { useGuard } from "../guard";
import { dateTimeText } from "../library";
import { type Board, type ChallengeSummary, readBoard, readChallengePage, readSources, type Scope } from "../readers";
import { contextsFor, creatableScopes, defaultPeriod, kChallengeTitleMax, kPageSize, localInputMs, type Metric, nextDisabled, type Source, scoreText, sourcesFor } from "../rules";
import { type ChallengeKey, errorText, tableFor } from "./texts";

const store = onlineStore;

interface Props {
  account: Account;
  team: Team | null;
}

export function ChallengesView({ account, team }: Props) {
  const text = tableFor(currentLanguage());
  const teamId = team?.id ?? null;
  const guard = useGuard(store, account.id, teamId);
  const [loaded, setLoaded] = useState(false);
  const [list, setList] = useState<{ items: ChallengeSummary[]; total: number; offset: number }>({ items: [], total: 0, offset: 0 });
  const [sources, setSources] = useState<Source[]>([]);
  const [board, setBoard] = useState<Board | null>(null);
  const [result, setResult] = useState<"improved" | "unchanged" | null>(null);

  const loadList = async (current: () => boolean, offset: number) => {
    const [page, found] = await Promise.all([store.client().call("challenge.list", { teamId, offset }), store.client().call("challenge.sources")]);
    if (!current()) return;
    setList({ ...readChallengePage(page), offset });
    setSources(readSources(found));
    setBoard(null);
  };
  const show = async (current: () => boolean, challengeId: number, offset: number) => {
    const shown = readBoard(await store.client().call("challenge.get", { challengeId, offset }));
    if (current()) setBoard(shown);
  };
  const act = (step: (current: () => boolean) => Promise<void>) =>
    guard.run(async (current) => {
      setResult(null);
      await step(current);
    });

  // Made anew per account and team, so it loads once.
  useEffect(() => {
    void guard.run((current) => loadList(current, 0)).finally(() => setLoaded(true));
  }, []);

  const busy = guard.busy || !loaded;
  return (
    <section class="online-card online-challenges" data-part="challenges">
      <h3>{text.title}</h3>
      <p class="online-hint">{text.notice}</p>
      <details class="online-fold">
        <summary>{text.rules}</summary>
        <p>{text.ruleText}</p>
        <p>{text.limits}</p>
      </details>
      {busy && <p data-state="working">{text.working}</p>}
      {guard.error !== null && (
        <p class="online-banner" data-challenge-error={guard.error}>
          {errorText(text, guard.error)}
        </p>
      )}
      {result !== null && <p data-result={result}>{text[result]}</p>}
      <p class="online-actions">
        <button type="button" data-action="refresh-challenges" disabled={busy} onClick={() => void act((current) => loadList(current, list.offset))}>
          {text.refresh}
        </button>
        <button
          type="button"
          data-action="challenges-previous"
          disabled={busy || list.offset === 0}
          onClick={() => void act((current) => loadList(current, Math.max(0, list.offset - kPageSize)))}
        >
          {text.previous}
        </button>
        <button
          type="button"
          data-action="challenges-next"
          disabled={busy || nextDisabled(list.offset, list.total)}
          onClick={() => void act((current) => loadList(current, list.offset + kPageSize))}
        >
          {text.next}
        </button>
      </p>
      {list.items.length === 0 ? (
        <p class="online-hint" data-state="no-challenges">
          {text.empty}
        </p>
      ) : (
        <label>
          {text.select}
          <select
            name="challenge"
            value={board ? String(board.challenge.id) : ""}
            onChange={(e) => {
              const id = Number(e.currentTarget.value);
              if (e.currentTarget.value !== "") void act((current) => show(current, id, 0));
            }}
          >
            <option value="">{text.choose}</option>
            {list.items.map((entry) => (
              <option key={entry.id} value={String(entry.id)}>
                {entry.title} · {text[entry.scope]} · {text[entry.metric]}
              </option>
            ))}
          </select>
        </label>
      )}
      {board && (
        <BoardView
          key={board.challenge.id}
          text={text}
          board={board}
          sources={sources}
          account={account}
          team={team}
          busy={busy}
          page={(offset) => void act((current) => show(current, board.challenge.id, offset))}
          submit={(sessionId, confirmPublic) =>
            act(async (current) => {
              const answer = await store.client().call("challenge.submit", { challengeId: board.challenge.id, sessionId, confirmPublic });
              if (!current()) return;
              await show(current, board.challenge.id, 0);
              const improved = typeof answer === "object" && answer !== null && (answer as { improved?: unknown }).improved === true;
              if (current()) setResult(improved ? "improved" : "unchanged");
            })
          }
          withdraw={() => {
            if (window.confirm(text.withdrawConfirm))
              void act(async (current) => {
                await store.client().call("challenge.withdraw", { challengeId: board.challenge.id });
                if (current()) await show(current, board.challenge.id, 0);
              });
          }}
          remove={() => {
            if (window.confirm(text.removeConfirm))
              void act(async (current) => {
                await store.client().call("challenge.delete", { challengeId: board.challenge.id });
                if (current()) await loadList(current, list.offset);
              });
          }}
        />
      )}
      <CreateForm
        text={text}
        sources={sources}
        team={team}
        busy={busy}
        create={(fields) =>
          act(async (current) => {
            const answer = await store.client().call("challenge.create", fields);
            const id = typeof answer === "object" && answer !== null ? (answer as { id?: unknown }).id : undefined;
            if (!current()) return;
            await loadList(current, 0);
            if (current() && typeof id === "number" && Number.isFinite(id)) await show(current, id, 0);
          })
        }
      />
    </section>
  );
}

type Text = Record<ChallengeKey, string>;

// The computer's time zone, read once per page like the dates' formatter: a new DateTimeFormat
// at every render of the board and the form cost more than the rest of their heads.
let zone: string | null = null;
const timeZone = () => {
  zone ??= Intl.DateTimeFormat().resolvedOptions().timeZone;
  return zone;
};

const sourceLabel = (source: Source) => `${source.gameId} · ${source.trackName} · ${source.carName} · ${dateTimeText(source.startedMs)}`;

interface BoardProps {
  text: Text;
  board: Board;
  sources: Source[];
  account: Account;
  team: Team | null;
  busy: boolean;
  page: (offset: number) => void;
  submit: (sessionId: number, confirmPublic: boolean) => Promise<void>;
  withdraw: () => void;
  remove: () => void;
}

function BoardView({ text, board, sources, account, team, busy, page, submit, withdraw, remove }: BoardProps) {
  const { challenge, items } = board;
  const usable = sourcesFor(sources, challenge);
  const [sourceId, setSourceId] = useState<number | null>(usable[0]?.id ?? null);
  const [consent, setConsent] = useState(false);
  const needsConsent = challenge.scope === "global";
  const mayRemove = challenge.creatorId === account.id || (challenge.scope === "team" && team !== null && challenge.teamId === team.id && team.role === "owner");
  const send = async () => {
    if (sourceId === null) return;
    await submit(sourceId, needsConsent && consent);
    setConsent(false);
  };
  return (
    <div class="online-board" data-part="board" data-challenge={challenge.id}>
      <h4 class="online-text">{challenge.title}</h4>
      <p>
        {text[challenge.scope]} · {text[challenge.metric]} · <span class="online-text">{challenge.gameId}</span>
      </p>
      <p class="online-text">
        {challenge.carName} · {challenge.trackName}
      </p>
      <p data-field="period">
        {text.period}: {dateTimeText(challenge.startsAt)} — {dateTimeText(challenge.endsAt)}
      </p>
      <p data-field="timezone">
        {text.timezone}: {timeZone()}
      </p>
      {items.length === 0 ? (
        <p class="online-hint">{text.noResults}</p>
      ) : (
        <table class="online-results">
          <thead>
            <tr>
              <th>{text.rank}</th>
              <th>{text.driver}</th>
              <th>{text.score}</th>
              <th>{text.mean}</th>
              <th>{text.laps}</th>
            </tr>
          </thead>
          <tbody>
            {items.map((item) => (
              <tr key={`${item.rank}:${item.username}`}>
                <td>{item.rank}</td>
                <td class="online-text">
                  {item.name}
                  <br />@{item.username}
                </td>
                <td data-field="score">{scoreText(item.score, challenge.metric)}</td>
                <td>{scoreText(item.meanMs, "bestLap")}</td>
                <td>{item.laps}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <p class="online-actions">
        <button type="button" data-action="board-previous" disabled={busy || board.offset === 0} onClick={() => page(Math.max(0, board.offset - kPageSize))}>
          {text.previous}
        </button>
        <button type="button" data-action="board-next" disabled={busy || nextDisabled(board.offset, board.total)} onClick={() => page(board.offset + kPageSize)}>
          {text.next}
        </button>
      </p>
      {usable.length === 0 ? (
        <p class="online-hint" data-state="no-source">
          {text.noSource}
        </p>
      ) : (
        <div class="online-submit" data-part="submit">
          <label>
            {text.source}
            <select name="source" value={sourceId === null ? "" : String(sourceId)} onChange={(e) => setSourceId(Number(e.currentTarget.value))}>
              {usable.map((source) => (
                <option key={source.id} value={String(source.id)}>
                  {sourceLabel(source)}
                </option>
              ))}
            </select>
          </label>
          {needsConsent && (
            <label class="online-check">
              <input type="checkbox" name="consent" checked={consent} onChange={(e) => setConsent(e.currentTarget.checked)} /> {text.consent}
            </label>
          )}
          <button type="button" data-action="submit-challenge" disabled={busy || sourceId === null || (needsConsent && !consent)} onClick={() => void send()}>
            {text.submit}
          </button>
        </div>
      )}
      <p class="online-actions">
        <button type="button" data-action="withdraw" disabled={busy} onClick={withdraw}>
          {text.withdraw}
        </button>
        {mayRemove && (
          <button type="button" data-action="remove-challenge" disabled={busy} onClick={remove}>
            {text.remove}
          </button>
        )}
      </p>
    </div>
  );
}

interface CreateProps {
  text: Text;
  sources: Source[];
  team: Team | null;
  busy: boolean;
  create: (fields: Record<string, unknown>) => Promise<void>;
}

function CreateForm({ text, sources, team, busy, create }: CreateProps) {
  const teamId = team?.id ?? null;
  const scopes = creatableScopes(teamId, team?.role ?? null);
  const [title, setTitle] = useState("");
  const [scope, setScope] = useState<Scope>("global");
  const [metric, setMetric] = useState<Metric>("bestLap");
  const contexts = contextsFor(sources, scope, teamId);
  const [contextId, setContextId] = useState<number | null>(null);
  const [period, setPeriod] = useState(() => defaultPeriod(Date.now()));
  const [consent, setConsent] = useState(false);
  const chosen = contexts.some((source) => source.id === contextId) ? contextId : (contexts[0]?.id ?? null);
  const needsConsent = scope === "global";
  const startsMs = localInputMs(period.start);
  const endsMs = localInputMs(period.end);
  const ready = !busy && chosen !== null && title.trim() !== "" && startsMs !== null && endsMs !== null && (!needsConsent || consent);
  // The form is built when the fold is first opened: closed, it would still make an option
  // for every source at each team change.
  const [opened, setOpened] = useState(false);
  const submit = async (event: Event) => {
    event.preventDefault();
    if (!ready) return;
    await create({ title, scope, metric, sessionId: chosen, startsMs, endsMs, confirmPublic: needsConsent && consent });
    setTitle("");
    setConsent(false);
  };
  return (
    <details class="online-fold" data-fold="create-challenge" onToggle={(e) => e.currentTarget.open && setOpened(true)}>
      <summary>{text.create}</summary>
      <p class="online-hint">{text.limits}</p>
      {!opened ? null : contextsFor(sources, "global", teamId).length === 0 ? (
        <p class="online-hint" data-state="no-source">
          {text.noSource}
        </p>
      ) : (
        <form data-form="challenge" onSubmit={submit}>
          <label>
            {text.name}
            <input name="title" required maxLength={kChallengeTitleMax} value={title} onInput={(e) => setTitle(e.currentTarget.value)} />
          </label>
          <label>
            {text.scope}
            <select
              name="scope"
              value={scope}
              onChange={(e) => {
                setScope(e.currentTarget.value as Scope);
                setConsent(false);
                setContextId(null);
              }}
            >
              {scopes.map((entry) => (
                <option key={entry} value={entry}>
                  {text[entry]}
                </option>
              ))}
            </select>
          </label>
          <label>
            {text.metric}
            <select name="metric" value={metric} onChange={(e) => setMetric(e.currentTarget.value as Metric)}>
              <option value="bestLap">{text.bestLap}</option>
              <option value="consistency">{text.consistency}</option>
            </select>
          </label>
          <label>
            {text.context}
            <select name="context" value={chosen === null ? "" : String(chosen)} onChange={(e) => setContextId(Number(e.currentTarget.value))}>
              {contexts.map((source) => (
                <option key={source.id} value={String(source.id)}>
                  {sourceLabel(source)}
                </option>
              ))}
            </select>
          </label>
          <label>
            {text.start}
            <input name="start" type="datetime-local" required value={period.start} onInput={(e) => setPeriod({ ...period, start: e.currentTarget.value })} />
          </label>
          <label>
            {text.end}
            <input name="end" type="datetime-local" required value={period.end} onInput={(e) => setPeriod({ ...period, end: e.currentTarget.value })} />
          </label>
          <p data-field="timezone">
            {text.timezone}: {timeZone()}
          </p>
          {needsConsent && (
            <label class="online-check">
              <input type="checkbox" name="create-consent" checked={consent} onChange={(e) => setConsent(e.currentTarget.checked)} /> {text.createConsent}
            </label>
          )}
          <button type="submit" data-action="create-challenge" disabled={!ready}>
            {text.create}
          </button>
        </form>
      )}
    </details>
  );
}
