// This page's online state on its host link, with the build's endpoint from the deployment
// values. Fetched with the pages that use it, never before the first paint; in the main window
// the ranking loop follows the signed-in account.
import { deployment } from "../app/deployment";
import { mode } from "../app/stores";
import { call, currentHost } from "../host";
import { OnlineClient } from "./client";
import { watchRanking } from "./ranking";
import { OnlineStore } from "./store";

const host = {
  kind: () => currentHost().kind,
  call: (method: string, params?: Record<string, unknown>) => call(method, params),
};

export const onlineStore = new OnlineStore({
  host,
  makeClient: () =>
    new OnlineClient({
      endpoint: () => deployment.load((method) => call(method)).then((values) => values.onlineEndpoint),
      fetch: (url, init) => fetch(url, init),
    }),
});

if (mode.kind === "main")
  watchRanking({
    store: onlineStore,
    host,
    setTimeout: (run, ms) => setTimeout(run, ms),
    clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
    onOnline: (run) => {
      window.addEventListener("online", run);
      return () => window.removeEventListener("online", run);
    },
  });

export { OnlineClient, OnlineError, onlineCode } from "./client";
export { resolveEndpoint } from "./endpoint";
export type { Account, Team } from "./account";
export type { OnlineStore } from "./store";
