// One card's serialised actions against the online service: one at a time, each answer used
// only while the card still shows the account and team it was asked for, `unauthorized`
// ending the sign-in for the whole page and `cancelled` silent.
import { useEffect, useRef, useState } from "preact/hooks";

import { onlineCode, type OnlineStore } from "../../online";

export interface Guard {
  busy: boolean;
  error: string | null;
  // Runs `step` unless another runs; `current()` tells the step whether its answers still count.
  run: (step: (current: () => boolean) => Promise<void>) => Promise<void>;
  setError: (code: string | null) => void;
}

export function useGuard(store: OnlineStore, accountId: number, teamId: number | null): Guard {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const mounted = useRef(true);
  useEffect(
    () => () => {
      mounted.current = false;
    },
    [],
  );
  const current = () => mounted.current && store.account.value?.id === accountId && store.selectedTeamId.value === teamId;
  const run = async (step: (current: () => boolean) => Promise<void>) => {
    if (running.current) return;
    running.current = true;
    setBusy(true);
    setError(null);
    try {
      await step(current);
    } catch (failure) {
      if (current()) {
        const code = onlineCode(failure);
        if (code === "unauthorized") {
          store.reset();
          store.error.value = code;
        } else if (code !== "cancelled") setError(code);
      }
    } finally {
      running.current = false;
      if (mounted.current) setBusy(false);
    }
  };
  return { busy, error, run, setError };
}
