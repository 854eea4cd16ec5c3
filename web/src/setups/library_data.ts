// The setup library's shared reading and its one-at-a-time change runner. The three requests
// run together; again after each successful change, on the reload counter and when the stored
// data's revision changes. Answers that arrive after the view is gone, or for older inputs,
// are dropped.
import { useEffect, useRef, useState } from "preact/hooks";

import { persistence } from "../app/persistence";
import { call } from "../host";
import { type LibraryRow, readLibrary, readLibraryRows, readSessionSetup, type SavedSetup, type SessionSetup } from "./library";

export interface LibraryData {
  rows: LibraryRow[];
  library: SavedSetup[];
  snapshot: SessionSetup | null;
}

export type LibraryState = { status: "loading" } | { status: "failed" } | { status: "ready"; data: LibraryData };

export function useLibraryData(sessionId: string | null) {
  const [state, setState] = useState<LibraryState>({ status: "loading" });
  const [reload, setReload] = useState(0);
  const revision = persistence.revision.value;
  useEffect(() => {
    let current = true;
    setState({ status: "loading" });
    Promise.all([call("list_sessions"), call("setup_library"), sessionId === null ? Promise.resolve(null) : call("session_setup", { sessionId })]).then(
      ([rows, library, snapshot]) => {
        if (current) setState({ status: "ready", data: { rows: readLibraryRows(rows), library: readLibrary(library), snapshot: readSessionSetup(snapshot) } });
      },
      () => {
        if (current) setState({ status: "failed" });
      },
    );
    return () => {
      current = false;
    };
  }, [sessionId, reload, revision]);
  return { state, reload: () => setReload((value) => value + 1) };
}

// One change at a time: busy while it runs; success runs `done` and reloads, failure sets the
// write error (the form keeps its content, nothing reloads).
export function useChangeRunner(reload: () => void) {
  const [busy, setBusy] = useState(false);
  const [writeError, setWriteError] = useState(false);
  const alive = useRef(true);
  useEffect(
    () => () => {
      alive.current = false;
    },
    [],
  );
  const run = (method: string, params: Record<string, unknown>, done: () => void) => {
    if (busy) return;
    setBusy(true);
    setWriteError(false);
    call(method, params).then(
      () => {
        if (!alive.current) return;
        setBusy(false);
        done();
        reload();
      },
      () => {
        if (!alive.current) return;
        setBusy(false);
        setWriteError(true);
      },
    );
  };
  return { busy, writeError, run };
}
