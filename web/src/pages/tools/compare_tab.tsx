// The "Setup A/B comparison" tab: two compatible sessions with declared setups, their observed
// lap-time metrics, the lap-time chart and the changed parameters. Answers for older inputs (or
// after the tab is gone) are dropped.
import { useEffect, useState } from "preact/hooks";

import { persistence } from "../../app/persistence";
import { call } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { type CompareCandidate, compatibleWith, readCandidates } from "../../setups/compare";
import { type Comparison, readComparison } from "../../setups/comparison";
import { ComparisonResult } from "./compare_result";
import { toolsText } from "./texts";

type Load<T> = { status: "loading" } | { status: "failed" } | { status: "ready"; value: T };

function candidateName(candidate: CompareCandidate, language: string): string {
  const date = Number.isFinite(candidate.startedMs) ? new Date(candidate.startedMs).toLocaleDateString(language) : "";
  return [candidate.title || candidate.sessionId, candidate.setupName, candidate.carName, candidate.trackName, date].filter((part) => part !== "").join(" · ");
}

function Retry({ message, onRetry, what }: { message: string; onRetry: () => void; what: string }) {
  return (
    <p class="tools-warning" data-compare={what}>
      {message}{" "}
      <button type="button" onClick={onRetry}>
        {t("error.retry")}
      </button>
    </p>
  );
}

export function CompareTab({ game }: { game: string }) {
  const [candidates, setCandidates] = useState<Load<ReturnType<typeof readCandidates>>>({ status: "loading" });
  const [refresh, setRefresh] = useState(0);
  const [retryCompare, setRetryCompare] = useState(0);
  const [sessionA, setSessionA] = useState("");
  const [sessionB, setSessionB] = useState("");
  const [includeUnknownPit, setIncludeUnknownPit] = useState(false);
  const [comparison, setComparison] = useState<Load<Comparison> | null>(null);
  const revision = persistence.revision.value;
  const language = currentLanguage();

  useEffect(() => {
    let current = true;
    setCandidates({ status: "loading" });
    call("setup_comparison_sessions", { game }).then(
      (answer) => {
        if (current) setCandidates({ status: "ready", value: readCandidates(answer) });
      },
      () => {
        if (current) setCandidates({ status: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [game, refresh, revision]);

  const list = candidates.status === "ready" ? candidates.value.sessions : [];
  const a = list.find((entry) => entry.sessionId === sessionA);
  const offered = a ? compatibleWith(a, list) : [];
  const b = offered.find((entry) => entry.sessionId === sessionB);

  useEffect(() => {
    if (!a || !b) {
      setComparison(null);
      return;
    }
    let current = true;
    setComparison({ status: "loading" });
    call("setup_compare", { sessionA: a.sessionId, sessionB: b.sessionId, includeUnknownPit }).then(
      (answer) => {
        if (current) setComparison({ status: "ready", value: readComparison(answer) });
      },
      () => {
        if (current) setComparison({ status: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [a?.sessionId, b?.sessionId, includeUnknownPit, refresh, retryCompare, revision]);

  return (
    <div class="tools-compare" data-tab="comparison">
      <p class="tools-hint">{t("setupCompare.intro")}</p>
      {candidates.status === "loading" && <p class="tools-hint">{toolsText("library.loading")}</p>}
      {candidates.status === "failed" && <Retry what="load-failed" message={t("setupCompare.loadError")} onRetry={() => setRefresh((value) => value + 1)} />}
      {candidates.status === "ready" && (
        <>
          {list.length < 2 && (
            <p class="tools-hint" data-compare="empty">
              {t("setupCompare.empty")}
            </p>
          )}
          {candidates.value.truncated && <p class="tools-hint">{t("setupCompare.candidatesLimited")}</p>}
          <div class="tools-form">
            <label class="tools-field">
              <span>{t("setupCompare.sessionA")}</span>
              <select
                name="compare-a"
                value={sessionA}
                onChange={(event) => {
                  setSessionA(event.currentTarget.value);
                  setSessionB("");
                }}
              >
                <option value="">{t("setupCompare.choose")}</option>
                {list.map((entry) => (
                  <option key={entry.sessionId} value={entry.sessionId}>
                    {candidateName(entry, language)}
                  </option>
                ))}
              </select>
            </label>
            <label class="tools-field">
              <span>{t("setupCompare.sessionB")}</span>
              <select name="compare-b" value={b ? sessionB : ""} disabled={!a} onChange={(event) => setSessionB(event.currentTarget.value)}>
                <option value="">{t("setupCompare.choose")}</option>
                {offered.map((entry) => (
                  <option key={entry.sessionId} value={entry.sessionId}>
                    {candidateName(entry, language)}
                  </option>
                ))}
              </select>
            </label>
            <button type="button" data-action="compare-refresh" onClick={() => setRefresh((value) => value + 1)}>
              {t("setupCompare.refresh")}
            </button>
          </div>
          {a && offered.length === 0 && (
            <p class="tools-hint" data-compare="no-compatible">
              {t("setupCompare.noCompatible")}
            </p>
          )}
          <label class="tools-check">
            <input type="checkbox" name="compare-unknown-pit" checked={includeUnknownPit} onChange={(event) => setIncludeUnknownPit(event.currentTarget.checked)} />
            {t("setupCompare.includeUnknown")}
          </label>
          <p class="tools-hint">{t("setupCompare.filterHint")}</p>
        </>
      )}
      {comparison?.status === "loading" && <p class="tools-hint">{toolsText("library.loading")}</p>}
      {comparison?.status === "failed" && <Retry what="compare-failed" message={t("setupCompare.compareError")} onRetry={() => setRetryCompare((value) => value + 1)} />}
      {comparison?.status === "ready" && <ComparisonResult comparison={comparison.value} />}
    </div>
  );
}
