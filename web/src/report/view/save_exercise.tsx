// "Save exercise": one opportunity's practice saved as a training goal. Each button keeps its
// own state (idle, saving, saved, error, limit).
import { useState } from "preact/hooks";

import { call, errorText } from "../../host";
import { t } from "../../i18n";
import { type SaveFailure, saveFailureKey, saveFailureKind } from "../coaching";

type SaveState = "idle" | "saving" | "saved" | SaveFailure;

export function SaveExercise({ sessionId, zone, exercise }: { sessionId: string; zone: number; exercise: string }) {
  const [state, setState] = useState<SaveState>("idle");
  const save = () => {
    if (state === "saving" || state === "saved") return;
    setState("saving");
    call("training_goal_create", { sessionId, zone, exercise }).then(
      () => setState("saved"),
      (failure: unknown) => setState(saveFailureKind(errorText(failure))),
    );
  };
  const label = state === "saving" ? t("coaching.saving") : state === "saved" ? t("coaching.saved") : t("coaching.saveExercise");
  return (
    <span class="report-save" data-save={state}>
      <button type="button" data-action="save-exercise" disabled={state === "saving" || state === "saved"} onClick={save}>
        {label}
      </button>
      {(state === "limit" || state === "error") && (
        <span class="report-error" role="alert" data-line="save-failure">
          {t(saveFailureKey(state))}
        </span>
      )}
    </span>
  );
}
