// The Training tab: the exercises saved from guided coaching, whose status and notes the user
// keeps. A followed driver's goals are read-only; "View section" works for both.
import type { ComponentChildren } from "preact";
import { useEffect, useState } from "preact/hooks";

import { ui } from "../../../app/ui_store";
import { followedDriverName, followedLinkState, followingDriver } from "../../../dashboard/document/follow";
import { gameShortName } from "../../../dashboard/templates/build";
import { call } from "../../../host";
import { currentLanguage, t } from "../../../i18n";
import { carDisplayName, trackDisplayName } from "../../../i18n/names";
import { currentRoleKey } from "../../../setups/role_key";
import { readPick } from "../../../study/picks";
import { type GoalState, goalUpdate, kGoalStates, kNotesLimit, readGoal, readGoals, type TrainingGoal } from "./goals";

type Load = { state: "loading" } | { state: "failed" } | { state: "ready"; goals: TrainingGoal[] };

const stateOptions = () =>
  kGoalStates.map((s) => (
    <option key={s} value={s}>
      {t(`training.state.${s}`)}
    </option>
  ));

const orDash = (s: string) => (s.trim() === "" ? "—" : s);

function GoalCard({ goal, editable, onSaved, onDeleted }: { goal: TrainingGoal; editable: boolean; onSaved: (g: TrainingGoal) => void; onDeleted: (id: string) => void }) {
  const lang = currentLanguage();
  const [state, setState] = useState<GoalState>(goal.state);
  const [notes, setNotes] = useState(goal.notes);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);
  const update = goalUpdate(goal, state, notes);
  const edit = (apply: () => void) => {
    setNote(null);
    apply();
  };
  const save = () => {
    if (!update) return;
    setBusy(true);
    call("training_goal_update", update).then(
      (answer) => {
        setBusy(false);
        const saved = readGoal(answer);
        if (saved) onSaved(saved);
        setNote(t("training.changesSaved"));
      },
      () => {
        setBusy(false);
        setNote(t("coaching.saveFailed"));
      },
    );
  };
  const remove = () => {
    setBusy(true);
    call("training_goal_delete", { id: goal.id }).then(
      () => onDeleted(goal.id),
      () => {
        setBusy(false);
        setAsking(false);
        setNote(t("coaching.saveFailed"));
      },
    );
  };
  const view = () => {
    setBusy(true);
    call("training_goal_source", { id: goal.id }).then(
      (answer) => {
        setBusy(false);
        const pick = readPick(answer);
        if (pick && pick.lap >= 0) ui.openAnalysis({ tab: "lap", lap: pick, focus: answer });
        else setNote(t("training.sourceMissing"));
      },
      () => {
        setBusy(false);
        setNote(t("training.sourceMissing"));
      },
    );
  };
  return (
    <li class="analysis-goal" data-goal={goal.id} data-state={goal.state}>
      <div class="analysis-goal-head">
        <strong>
          {goal.gameId === "" ? "—" : gameShortName(goal.gameId)} · {goal.zone === null ? "—" : t("report.zone", { n: goal.zone })}
        </strong>
        <span>
          {orDash(carDisplayName(goal.carName, lang))} · {orDash(trackDisplayName(goal.trackName, lang))}
        </span>
        <span class="analysis-badge" data-goal="badge">
          {t(`training.state.${goal.state}`)}
        </span>
      </div>
      <p>{t(`coaching.exercise.${goal.exercise}`)}</p>
      {editable ? (
        <div class="analysis-goal-edit">
          <label class="analysis-field">
            <span>{t("training.status")}</span>
            <select data-goal="status" disabled={busy} value={state} onChange={(event) => edit(() => setState(event.currentTarget.value as GoalState))}>
              {stateOptions()}
            </select>
          </label>
          <label class="analysis-field">
            <span>{t("training.notes")}</span>
            <textarea
              data-goal="notes"
              rows={3}
              maxLength={kNotesLimit}
              disabled={busy}
              value={notes}
              onInput={(event) => edit(() => setNotes(event.currentTarget.value.slice(0, kNotesLimit)))}
            />
          </label>
        </div>
      ) : (
        goal.notes !== "" && <p class="analysis-goal-notes">{goal.notes}</p>
      )}
      <div class="analysis-toolbar">
        <button type="button" data-action="view-section" disabled={busy} onClick={view}>
          {t("coaching.viewSection")}
        </button>
        {editable && (
          <button type="button" data-action="save-goal" disabled={busy || !update} onClick={save}>
            {t("training.saveChanges")}
          </button>
        )}
        {editable && !asking && (
          <button type="button" data-action="delete-goal" disabled={busy} onClick={() => setAsking(true)}>
            {t("training.delete")}
          </button>
        )}
      </div>
      {editable && asking && (
        <div class="analysis-goal-confirm" data-goal="confirm">
          <span>{t("training.deleteConfirm")}</span>
          <button type="button" data-action="confirm-delete" disabled={busy} onClick={remove}>
            {t("training.confirmDelete")}
          </button>
          <button type="button" disabled={busy} onClick={() => setAsking(false)}>
            {t("training.cancel")}
          </button>
        </div>
      )}
      {note !== null && (
        <p class="analysis-hint" data-goal="note">
          {note}
        </p>
      )}
    </li>
  );
}

export function TrainingView() {
  const following = followingDriver.value;
  const followKey = `${following}:${followedDriverName.value}:${followedLinkState.value}`;
  const [retry, setRetry] = useState(0);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [filter, setFilter] = useState<GoalState | "">("");
  useEffect(() => {
    let live = true;
    // A failed load keeps the goals shown so far.
    setLoad((now) => (now.state === "ready" ? now : { state: "loading" }));
    call("training_goals").then(
      (answer) => live && setLoad({ state: "ready", goals: readGoals(answer) }),
      () => live && setLoad({ state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [followKey, retry]);
  const roleKey = currentRoleKey();
  const setGoals = (change: (goals: TrainingGoal[]) => TrainingGoal[]) => setLoad((now) => (now.state === "ready" ? { state: "ready", goals: change(now.goals) } : now));
  let body: ComponentChildren;
  if (load.state === "loading") body = <p class="study-note">{t("training.loading")}</p>;
  else if (load.state === "failed")
    body = (
      <p class="study-note study-warning" data-training="error">
        {t("training.loadError")}{" "}
        <button type="button" onClick={() => setRetry((n) => n + 1)}>
          {t("training.retry")}
        </button>
      </p>
    );
  else if (load.goals.length === 0) body = <p class="study-note">{t("training.empty")}</p>;
  else {
    const shown = load.goals.filter((g) => filter === "" || g.state === filter);
    body = (
      <>
        <label class="analysis-field">
          <span>{t("training.filter")}</span>
          <select data-training="filter" value={filter} onChange={(event) => setFilter(event.currentTarget.value as GoalState | "")}>
            <option value="">{t("training.all")}</option>
            {stateOptions()}
          </select>
        </label>
        {shown.length === 0 ? (
          <p class="study-note">{t("training.noMatches")}</p>
        ) : (
          <ul class="analysis-goals">
            {shown.map((goal) => (
              <GoalCard
                key={`${roleKey}:${goal.id}`}
                goal={goal}
                editable={!following}
                onSaved={(saved) => setGoals((goals) => goals.map((g) => (g.id === saved.id ? saved : g)))}
                onDeleted={(id) => setGoals((goals) => goals.filter((g) => g.id !== id))}
              />
            ))}
          </ul>
        )}
      </>
    );
  }
  return (
    <div class="analysis-training" data-tab-body="training">
      <p class="analysis-hint">{t("training.intro")}</p>
      <p class="analysis-hint">{t("training.manual")}</p>
      {body}
    </div>
  );
}
