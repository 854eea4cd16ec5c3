// The back end's answers for the analysis page's browser test and check, captured from two
// stored five-lap GT7 demo sessions (tests/fixtures/analysis/README.md); the lap traces and the
// track map are the lap study's (tests/fixtures/study/), as the fake bridge answers by method.
import { readFileSync } from "node:fs";

import { kOwnAnalyses, kOwnTrace, kTrackMap } from "./study_answers";

const fixture = (name: string): unknown => JSON.parse(readFileSync(new URL(`../fixtures/analysis/${name}.json`, import.meta.url), "utf8"));

export const kAnalysisSessions = fixture("list_sessions") as Record<string, unknown>[];

// A goal saved from coaching, still planned.
export const kTrainingGoal = {
  id: "goal-1",
  context: { gameId: "gt7" },
  carName: "R34 GT-R V-spec II Nur '02",
  trackName: "Unknown Track",
  zone: 2,
  exercise: "brakeLater",
  state: "planned",
  notes: "",
};

export function analysisAnswers(): Record<string, unknown> {
  return {
    list_sessions: kAnalysisSessions,
    query_sessions: fixture("query_sessions"),
    list_laps: fixture("list_laps_1"),
    lap_analyses: kOwnAnalyses,
    lap_trace: kOwnTrace,
    track_map: kTrackMap,
    compare_laps: fixture("compare_laps"),
    multilap_channels: fixture("multilap_channels"),
    multilap_laps: fixture("multilap_laps"),
    multilap_compare: fixture("multilap_compare"),
    session_catalog: fixture("session_catalog"),
    session_progress: fixture("session_progress"),
    corner_progress: fixture("corner_progress"),
    training_goals: [kTrainingGoal],
    training_goal_update: { ...kTrainingGoal, state: "practicing" },
    training_goal_source: null,
    save_app_settings: null,
  };
}
