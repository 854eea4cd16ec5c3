// Training goals as `training_goals` answers them, read leniently, and the update an editor
// sends: only the fields that differ from the stored goal.
import { isRecord } from "../../../host/types";

export type GoalState = "planned" | "practicing" | "completed";
export const kGoalStates: readonly GoalState[] = ["planned", "practicing", "completed"];
export const kNotesLimit = 2_000;
// Far above the back end's own limit of goals.
const kMaxGoals = 1_000;

export interface TrainingGoal {
  id: string;
  gameId: string;
  carName: string;
  trackName: string;
  zone: number | null;
  exercise: string;
  state: GoalState;
  notes: string;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const isState = (v: unknown): v is GoalState => typeof v === "string" && (kGoalStates as readonly string[]).includes(v);

export function readGoal(v: unknown): TrainingGoal | null {
  if (!isRecord(v) || typeof v.id !== "string" || v.id === "") return null;
  const context = isRecord(v.context) ? v.context : {};
  const zone = typeof v.zone === "number" && Number.isInteger(v.zone) ? v.zone : null;
  return {
    id: v.id,
    gameId: text(context.gameId),
    carName: text(v.carName),
    trackName: text(v.trackName),
    zone,
    exercise: text(v.exercise),
    state: isState(v.state) ? v.state : "planned",
    notes: text(v.notes),
  };
}

export function readGoals(answer: unknown): TrainingGoal[] {
  if (!Array.isArray(answer)) return [];
  return answer
    .slice(0, kMaxGoals)
    .map(readGoal)
    .filter((goal): goal is TrainingGoal => goal !== null);
}

// The `training_goal_update` parameters, or null when nothing changed.
export function goalUpdate(stored: TrainingGoal, state: GoalState, notes: string): { id: string; state?: GoalState; notes?: string } | null {
  const update: { id: string; state?: GoalState; notes?: string } = { id: stored.id };
  if (state !== stored.state) update.state = state;
  if (notes !== stored.notes) update.notes = notes;
  return update.state === undefined && update.notes === undefined ? null : update;
}
