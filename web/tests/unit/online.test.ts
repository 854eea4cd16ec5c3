// The online service client, the online store and the ranking loop against a fake `fetch`, a
// fake host and fake timers.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";

import type { Account } from "../../src/online/account";
import { readAnswer } from "../../src/online/answer";
import { kCallTimeoutMs, OnlineClient, OnlineError, type OnlineFetch, type OnlineResponse } from "../../src/online/client";
import { resolveEndpoint } from "../../src/online/endpoint";
import { backoffMs, kPassEveryMs, type RankingWorld, watchRanking } from "../../src/online/ranking";
import { OnlineStore } from "../../src/online/store";

interface Sent {
  url: string;
  init: RequestInit;
  body: { version: number; method: string; params: Record<string, unknown> };
  headers: Record<string, string>;
}

const response = (status: number, body: string, extra: Partial<OnlineResponse> = {}): OnlineResponse => ({ status, text: async () => body, ...extra });
const ok = (data: unknown) => response(200, JSON.stringify({ apiVersion: 1, data }));
const failed = (status: number, code: string) => response(status, JSON.stringify({ error: { code } }));

// A service that answers by method; a function answer sees the request.
function fakeService(answers: Record<string, OnlineResponse | ((sent: Sent) => OnlineResponse | Promise<OnlineResponse>)>) {
  const sent: Sent[] = [];
  const fetch: OnlineFetch = async (url, init) => {
    const body = JSON.parse(String(init.body)) as Sent["body"];
    const request: Sent = { url, init, body, headers: { ...(init.headers as Record<string, string>) } };
    sent.push(request);
    const answer = answers[body.method];
    if (answer === undefined) throw new TypeError("Failed to fetch");
    return typeof answer === "function" ? answer(request) : answer;
  };
  return { fetch, sent, methods: () => sent.map((entry) => entry.body.method) };
}

const clientOn = (fetch: OnlineFetch, endpoint = "https://maker.example/api/online") => new OnlineClient({ endpoint: () => endpoint, fetch });

async function failureOf(promise: Promise<unknown>): Promise<string> {
  try {
    await promise;
  } catch (error) {
    expect(error).toBeInstanceOf(OnlineError);
    return (error as OnlineError).code;
  }
  return "resolved";
}

describe("the endpoint rule", () => {
  it.each([
    ["/api/online", "/api/online", "the relative endpoint"],
    ["/api/online/", "/api/online", "its trailing / goes"],
    ["https://maker.example/api/online", "https://maker.example/api/online", "https anywhere"],
    ["http://127.0.0.1:8080/api/online/", "http://127.0.0.1:8080/api/online", "http on 127.0.0.1 without its /"],
    ["http://localhost/api/online", "http://localhost/api/online", "http on localhost"],
    ["http://[::1]:9/api/online", "http://[::1]:9/api/online", "http on [::1]"],
    ["http://192.168.0.2/api/online", null, "http elsewhere"],
    ["http://127.0.0.1.example.com/api/online", null, "a name that only starts like loopback"],
    ["https://example.com/api/online?a=1", null, "a query"],
    ["https://example.com/api/online?", null, "an empty query"],
    ["https://example.com/api/online#x", null, "a fragment"],
    ["https://user:pw@example.com/api/online", null, "a user and password"],
    ["ftp://example.com/api/online", null, "another scheme"],
    ["api/online", null, "another relative path"],
    [" https://example.com/api/online", null, "a blank the parser would drop"],
    ["", null, "the empty endpoint"],
  ])("%s → %s (%s)", (raw, expected, _why) => {
    expect(resolveEndpoint(raw)).toBe(expected);
  });
});

describe("the answer reader", () => {
  it.each([
    [500, '{"error":{"code":"quota"}}', false, { error: "quota" }, "a 500 with a code"],
    [500, "<html><body>Bad gateway</body></html>", false, { error: "unavailable" }, "an HTML body"],
    [200, '{"apiVersion":2,"data":{}}', false, { error: "version" }, "apiVersion 2"],
    [200, '{"apiVersion":1}', false, { error: "version" }, "no data"],
    [200, "[1,2]", false, { error: "version" }, "not an object"],
    [200, '{"apiVersion":1,"data":null}', false, { data: null }, "null data is data"],
    [200, '{"apiVersion":1,"data":{"a":1},"error":{"code":"busy"}}', false, { error: "busy" }, "an error beside data"],
    [200, '{"apiVersion":1,"data":1,"error":{"code":7}}', false, { error: "unavailable" }, "an error code that is no text"],
    [403, '{"apiVersion":1,"data":{}}', false, { error: "unavailable" }, "a failed status without error"],
    [302, '{"apiVersion":1,"data":{}}', false, { error: "unavailable" }, "a redirect status"],
    [200, '{"apiVersion":1,"data":{}}', true, { error: "unavailable" }, "a followed redirect"],
    [200, "", false, { error: "unavailable" }, "an empty body"],
  ] as const)("%i %s → %j (%s)", (status, body, redirected, expected, _why) => {
    expect(readAnswer(status, body, redirected)).toEqual(expected);
  });
});

describe("the online client", () => {
  it("posts version 1 with the method and params as JSON, without cookies or redirects, and no authorization before a sign-in", async () => {
    const service = fakeService({ "boards.publicList": ok({ boards: [] }) });
    await expect(clientOn(service.fetch).call("boards.publicList")).resolves.toEqual({ boards: [] });
    const [sent] = service.sent;
    expect(sent?.url).toBe("https://maker.example/api/online");
    expect(sent?.init).toMatchObject({ method: "POST", credentials: "omit", redirect: "error" });
    expect(sent?.body).toEqual({ version: 1, method: "boards.publicList", params: {} });
    expect(sent?.headers).toEqual({ "content-type": "application/json" });
  });

  it.each([
    ["", "the empty endpoint"],
    ["http://192.168.0.2/api/online", "http elsewhere"],
    ["https://example.com/api/online?a=1", "a query"],
  ])("fails with invalidURL before any request for %j (%s)", async (endpoint) => {
    const service = fakeService({});
    expect(await failureOf(clientOn(service.fetch, endpoint).call("account.me"))).toBe("invalidURL");
    expect(service.sent).toHaveLength(0);
  });

  it.each([
    [failed(500, "quota"), "quota", "a 500 with quota"],
    [response(500, "<!doctype html><p>oops"), "unavailable", "HTML"],
    [response(200, '{"apiVersion":2,"data":{}}'), "version", "apiVersion 2"],
    [response(301, "", { headers: { get: (name) => (name === "location" ? "/elsewhere" : null) } }), "unavailable", "a redirect status"],
    [response(0, "", { type: "opaqueredirect" }), "unavailable", "a refused redirect"],
    [response(200, `{"apiVersion":1,"data":"${"x".repeat(2 * 1024 * 1024)}"}`), "unavailable", "a body over 2 MiB"],
    [response(200, "{}", { headers: { get: (name) => (name === "content-length" ? String(3 * 1024 * 1024) : null) } }), "unavailable", "a declared length over 2 MiB"],
  ])("fails with the service's outcome (%s)", async (answer, code) => {
    const service = fakeService({ "team.list": answer });
    expect(await failureOf(clientOn(service.fetch).call("team.list"))).toBe(code);
  });

  it("reads session.get under 16 MiB, not 2 MiB", async () => {
    const big = `{"apiVersion":1,"data":{"json":"${"x".repeat(3 * 1024 * 1024)}"}}`;
    const service = fakeService({ "session.get": response(200, big), "team.list": response(200, big) });
    const client = clientOn(service.fetch);
    expect(((await client.call("session.get", { teamId: 1, sessionId: "s" })) as { json: string }).json).toHaveLength(3 * 1024 * 1024);
    expect(await failureOf(client.call("team.list"))).toBe("unavailable");
  });

  it("reads a streamed body under its cap (the browser's Response), and cancels one past it", async () => {
    const good = new Response(JSON.stringify({ apiVersion: 1, data: { ok: true } }), { status: 200 });
    const client = clientOn(async () => good);
    expect(await client.call("account.me")).toEqual({ ok: true });
    let cancelled = false;
    const chunk = new Uint8Array(256 * 1024).fill(32);
    let sent = 0;
    const endless = new ReadableStream<Uint8Array>({
      pull(controller) {
        sent += chunk.byteLength;
        controller.enqueue(chunk);
      },
      cancel() {
        cancelled = true;
      },
    });
    const big = clientOn(async () => new Response(endless, { status: 200 }));
    expect(await failureOf(big.call("account.me"))).toBe("unavailable");
    expect(cancelled).toBe(true);
    expect(sent).toBeLessThanOrEqual(2 * 1024 * 1024 + 2 * chunk.byteLength);
  });

  it("a network failure is unavailable", async () => {
    const service = fakeService({});
    expect(await failureOf(clientOn(service.fetch).call("account.me"))).toBe("unavailable");
  });

  describe("with fake timers", () => {
    beforeEach(() => {
      vi.useFakeTimers();
    });
    afterEach(() => {
      vi.useRealTimers();
    });

    it("aborts a call still unanswered after 25 s, even when the fetch ignores its signal", async () => {
      let signal: AbortSignal | undefined;
      const client = clientOn(async (_url, init) => {
        signal = init.signal ?? undefined;
        return new Promise<OnlineResponse>(() => undefined);
      });
      const outcome = failureOf(client.call("account.me"));
      await vi.advanceTimersByTimeAsync(kCallTimeoutMs - 1);
      expect(signal?.aborted).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(await outcome).toBe("unavailable");
      expect(signal?.aborted).toBe(true);
    });
  });

  it("signs in, then sends the bearer token; unauthorized forgets it", async () => {
    let me = ok({ id: 7, username: "ana", name: "Ana", accountType: "driver", lapRankingEnabled: false, lapRankingGeneration: 0 });
    const service = fakeService({
      "account.login": ok({ token: "tok-1", user: { id: 7, name: "Ana", username: "ana" } }),
      "account.me": () => me,
    });
    const client = clientOn(service.fetch);
    const answer = await client.signIn("account.login", { username: "ana", password: "pw" });
    expect(answer).toEqual({ user: { id: 7, name: "Ana", username: "ana" } });
    expect(JSON.stringify(answer)).not.toContain("tok-1");
    await client.call("account.me");
    expect(service.sent[1]?.headers.authorization).toBe("Bearer tok-1");
    me = failed(401, "unauthorized");
    const revision = client.revision;
    expect(await failureOf(client.call("account.me"))).toBe("unauthorized");
    expect(client.hasToken).toBe(false);
    expect(client.revision).toBe(revision + 1);
    await failureOf(client.call("account.me"));
    expect(service.sent[3]?.headers.authorization).toBeUndefined();
  });

  it.each([
    [{ user: { id: 1, name: "a", username: "a" } }, "no token"],
    [{ token: "t" }, "no user"],
    [{ token: "t", user: { id: "1", name: "a", username: "a" } }, "a user whose id is text"],
    [{ token: "a\r\nb", user: { id: 1, name: "a", username: "a" } }, "a token a header cannot carry"],
  ])("a sign-in answer with %s is unavailable and installs no token (%s)", async (data, _why) => {
    const client = clientOn(fakeService({ "account.login": ok(data) }).fetch);
    expect(await failureOf(client.signIn("account.login", {}))).toBe("unavailable");
    expect(client.hasToken).toBe(false);
  });

  it("a sign-in overtaken by a clear fails with cancelled and installs no token", async () => {
    let release: (answer: OnlineResponse) => void = () => undefined;
    const client = clientOn(async () => new Promise<OnlineResponse>((done) => (release = done)));
    const signIn = failureOf(client.signIn("account.login", {}));
    await Promise.resolve();
    await Promise.resolve();
    client.clear();
    release(ok({ token: "late", user: { id: 1, name: "a", username: "a" } }));
    expect(await signIn).toBe("cancelled");
    expect(client.hasToken).toBe(false);
  });
});

// The back end's ranking requests as a fake host records them.
function fakeHost(kind = "desktop", answers: Record<string, (params: Record<string, unknown>) => unknown> = {}) {
  const calls: { method: string; params: Record<string, unknown> }[] = [];
  return {
    calls,
    methods: () => calls.map((entry) => entry.method),
    host: {
      kind: () => kind,
      call: async (method: string, params: Record<string, unknown> = {}) => {
        calls.push({ method, params });
        const answer = answers[method];
        return answer ? answer(params) : null;
      },
    },
  };
}

const account = (patch: Partial<Account> = {}) => ({ id: 7, username: "ana", name: "Ana", accountType: "driver", lapRankingEnabled: true, lapRankingGeneration: 3, ...patch });

describe("the online store", () => {
  it("signs in: login, the account with the ranking paused and the local consent, the teams with the first selected", async () => {
    const service = fakeService({
      "account.login": ok({ token: "tok", user: { id: 7, name: "Ana", username: "ana" } }),
      "account.me": ok(account()),
      "team.list": ok([
        { id: 4, name: "A", role: "owner" },
        { id: 5, name: "B", role: "chief" },
      ]),
    });
    const host = fakeHost();
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    await store.signIn("ana", "pw");
    expect(service.methods()).toEqual(["account.login", "account.me", "team.list"]);
    expect(host.methods()).toEqual(["ranking_pause_all", "ranking_revocation_pending", "ranking_set_local_consent"]);
    expect(host.calls[2]?.params).toEqual({ driverId: 7, generation: 3, enabled: true, pendingServerRevocation: false });
    expect(store.account.value).toEqual({ ...account(), rankingRevocationPending: false });
    expect(store.teams.value).toEqual([{ id: 4, name: "A", role: "owner" }]);
    expect(store.selectedTeamId.value).toBe(4);
    expect({ busy: store.busy.value, error: store.error.value }).toEqual({ busy: false, error: null });
  });

  it("a pending local revocation shows the account as off with the removal pending", async () => {
    const service = fakeService({ "account.login": ok({ token: "t", user: { id: 7, name: "a", username: "a" } }), "account.me": ok(account()), "team.list": ok([]) });
    const host = fakeHost("desktop", { ranking_revocation_pending: () => true });
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    await store.signIn("ana", "pw");
    expect(store.account.value).toMatchObject({ lapRankingEnabled: false, rankingRevocationPending: true });
    expect(host.methods()).not.toContain("ranking_set_local_consent");
  });

  it("skips the back end's ranking requests on the none host", async () => {
    const service = fakeService({ "account.login": ok({ token: "t", user: { id: 7, name: "a", username: "a" } }), "account.me": ok(account()), "team.list": ok([]) });
    const host = fakeHost("none");
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    await store.signIn("ana", "pw");
    expect(host.calls).toEqual([]);
    expect(store.account.value?.id).toBe(7);
  });

  it("an unauthorized answer resets the store and shows unauthorized", async () => {
    const service = fakeService({ "account.login": failed(401, "unauthorized") });
    const store = new OnlineStore({ host: fakeHost().host, makeClient: () => clientOn(service.fetch) });
    await store.signIn("ana", "bad");
    expect({ account: store.account.value, error: store.error.value, busy: store.busy.value }).toEqual({ account: null, error: "unauthorized", busy: false });
  });

  it("ignores an operation while another runs, and a reset makes the late answer harmless", async () => {
    let release: () => void = () => undefined;
    const service = fakeService({
      "account.login": ok({ token: "t", user: { id: 7, name: "a", username: "a" } }),
      "account.me": () => new Promise<OnlineResponse>((done) => (release = () => done(ok(account())))),
      "team.list": ok([]),
    });
    const store = new OnlineStore({ host: fakeHost().host, makeClient: () => clientOn(service.fetch) });
    const first = store.signIn("ana", "pw");
    await vi.waitFor(() => expect(service.methods()).toContain("account.me"));
    await store.refreshTeams();
    expect(service.methods()).not.toContain("team.list");
    store.reset();
    release();
    await first;
    expect({ account: store.account.value, busy: store.busy.value, error: store.error.value }).toEqual({ account: null, busy: false, error: null });
  });

  it("turning the ranking off offline: recorded locally first, shown off with the removal pending", async () => {
    const host = fakeHost();
    const offline = new OnlineStore({ host: host.host, makeClient: () => clientOn(fakeService({}).fetch) });
    offline.setAccount({ ...account(), rankingRevocationPending: false });
    await offline.setRankingConsent(false);
    expect(host.calls).toEqual([{ method: "ranking_set_local_consent", params: { driverId: 7, generation: 3, enabled: false, pendingServerRevocation: true } }]);
    expect(offline.account.value).toMatchObject({ lapRankingEnabled: false, rankingRevocationPending: true });
    expect(offline.error.value).toBe("unavailable");
  });

  it("turning the ranking off online acknowledges the revocation with the answered generation", async () => {
    const service = fakeService({ "ranking.setConsent": ok({ enabled: false, generation: 4 }) });
    const host = fakeHost();
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    store.setAccount({ ...account(), rankingRevocationPending: false });
    await store.setRankingConsent(false);
    expect(service.sent[0]?.body.params).toEqual({ enabled: false, expectedGeneration: 3 });
    expect(host.methods()).toEqual(["ranking_set_local_consent", "ranking_ack_revocation"]);
    expect(host.calls[1]?.params).toEqual({ driverId: 7, generation: 4 });
    expect(store.account.value).toMatchObject({ lapRankingEnabled: false, lapRankingGeneration: 4, rankingRevocationPending: false });
  });

  it("consent without an account fails with unauthorized", async () => {
    const store = new OnlineStore({ host: fakeHost().host, makeClient: () => clientOn(fakeService({}).fetch) });
    await store.setRankingConsent(true);
    expect(store.error.value).toBe("unauthorized");
  });

  it("a sign-in overtaken by a reset fails with cancelled, installs no token and changes nothing", async () => {
    let release: (answer: OnlineResponse) => void = () => undefined;
    const service = fakeService({ "account.login": () => new Promise<OnlineResponse>((done) => (release = done)) });
    const clients: OnlineClient[] = [];
    const codes: string[] = [];
    const store = new OnlineStore({
      host: fakeHost().host,
      makeClient: () => {
        const client = clientOn(service.fetch);
        const signIn = client.signIn.bind(client);
        client.signIn = (method, params) =>
          signIn(method, params).catch((error: OnlineError) => {
            codes.push(error.code);
            throw error;
          });
        clients.push(client);
        return client;
      },
    });
    const signIn = store.signIn("ana", "pw");
    await vi.waitFor(() => expect(service.sent).toHaveLength(1));
    store.reset();
    release(ok({ token: "late", user: { id: 7, name: "a", username: "a" } }));
    await signIn;
    expect(codes).toEqual(["cancelled"]);
    expect(clients[0]?.hasToken).toBe(false);
    expect({ account: store.account.value, error: store.error.value, busy: store.busy.value }).toEqual({ account: null, error: null, busy: false });
    expect(service.methods()).toEqual(["account.login"]);
  });

  it("creates and joins teams selecting the new one, the code trimmed", async () => {
    const service = fakeService({
      "team.create": ok({ id: 9 }),
      "team.join": ok({ id: 5 }),
      "team.list": ok({
        teams: [
          { id: 5, name: "B", role: "driver" },
          { id: 9, name: "N", role: "owner" },
        ],
      }),
    });
    const store = new OnlineStore({ host: fakeHost().host, makeClient: () => clientOn(service.fetch) });
    await store.createTeam("N");
    expect(store.selectedTeamId.value).toBe(9);
    await store.joinTeam("  CODE-1 \n");
    expect(service.sent[2]?.body.params).toEqual({ code: "CODE-1" });
    expect(store.selectedTeamId.value).toBe(5);
  });

  it("sign-out: the service's failure is remembered as logoutUnavailable after the reset", async () => {
    const service = fakeService({ "account.logout": failed(503, "busy") });
    const host = fakeHost();
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    store.setAccount({ ...account(), rankingRevocationPending: false });
    await store.signOut();
    expect({ account: store.account.value, error: store.error.value, busy: store.busy.value }).toEqual({ account: null, error: "logoutUnavailable", busy: false });
    expect(host.methods()).toEqual(["ranking_pause_all", "ranking_pause_all"]);
  });
});

describe("the ranking loop", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    [1, 4000],
    [2, 8000],
    [3, 16000],
    [4, 32000],
    [5, 60000],
    [9, 60000],
  ])("waits %i failures → %i ms", (failures, ms) => {
    expect(backoffMs(failures)).toBe(ms);
  });

  function world(store: OnlineStore, host: ReturnType<typeof fakeHost>) {
    const online = new Set<() => void>();
    const loopWorld: RankingWorld = {
      store,
      host: host.host,
      setTimeout: (run, ms) => setTimeout(run, ms),
      clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
      onOnline: (run) => {
        online.add(run);
        return () => online.delete(run);
      },
    };
    return { loopWorld, networkBack: () => online.forEach((run) => run()) };
  }

  function signedIn(service: ReturnType<typeof fakeService>, host: ReturnType<typeof fakeHost>, patch: Partial<Account> = {}) {
    const store = new OnlineStore({ host: host.host, makeClient: () => clientOn(service.fetch) });
    store.client();
    store.setAccount({ ...account(), rankingRevocationPending: false, ...patch });
    return store;
  }

  it("submits 80 pending records as 50 then 30, 15 s apart, each acknowledged by the accepted pairs", async () => {
    let outbox = Array.from({ length: 80 }, (_, at) => ({ sourceSessionId: `s${at}`, lapId: `l${at}`, timeMs: 90_000 + at }));
    const service = fakeService({
      "account.me": ok(account()),
      "ranking.submit": (sent) =>
        ok({ accepted: (sent.body.params.records as { sourceSessionId: string; lapId: string }[]).map(({ sourceSessionId, lapId }) => ({ sourceSessionId, lapId })) }),
    });
    const host = fakeHost("desktop", {
      ranking_pending: (params) => outbox.slice(0, params.limit as number),
      ranking_ack_many: (params) => {
        const acked = new Set((params.pairs as { sourceSessionId: string }[]).map((pair) => pair.sourceSessionId));
        outbox = outbox.filter((record) => !acked.has(record.sourceSessionId));
      },
    });
    const store = signedIn(service, host);
    const stop = watchRanking(world(store, host).loopWorld);
    await vi.advanceTimersByTimeAsync(0);
    const submits = () => service.sent.filter((entry) => entry.body.method === "ranking.submit");
    expect(submits().map((entry) => (entry.body.params.records as unknown[]).length)).toEqual([50]);
    await vi.advanceTimersByTimeAsync(kPassEveryMs - 1);
    expect(submits()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(submits().map((entry) => (entry.body.params.records as unknown[]).length)).toEqual([50, 30]);
    expect(host.calls.filter((entry) => entry.method === "ranking_ack_many").map((entry) => (entry.params.pairs as unknown[]).length)).toEqual([50, 30]);
    expect(host.calls.find((entry) => entry.method === "ranking_pending")?.params).toEqual({ driverId: 7, generation: 3, limit: 50 });
    expect(outbox).toEqual([]);
    stop();
  });

  it("sends the revocation left pending offline when the network is back", async () => {
    let online = false;
    const service = fakeService({
      "ranking.setConsent": () => (online ? ok({ enabled: false, generation: 4 }) : Promise.reject(new TypeError("offline"))),
      "account.me": ok(account({ lapRankingEnabled: false, lapRankingGeneration: 4 })),
    });
    const host = fakeHost("desktop", { ranking_revocation_generation: () => 3, ranking_reconcile_local_consent: () => ({ applied: true }) });
    const store = signedIn(service, host, { lapRankingEnabled: false, rankingRevocationPending: true });
    const { loopWorld, networkBack } = world(store, host);
    const stop = watchRanking(loopWorld);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.account.value?.rankingRevocationPending).toBe(true);
    online = true;
    networkBack();
    await vi.advanceTimersByTimeAsync(0);
    const consents = service.sent.filter((entry) => entry.body.method === "ranking.setConsent");
    expect(consents.at(-1)?.body.params).toEqual({ enabled: false, expectedGeneration: 3 });
    expect(host.calls.find((entry) => entry.method === "ranking_reconcile_local_consent")?.params).toEqual({
      driverId: 7,
      expectedGeneration: 3,
      expectedEnabled: false,
      expectedPendingRevocation: true,
      generation: 4,
      enabled: false,
    });
    expect(store.account.value).toMatchObject({ lapRankingEnabled: false, lapRankingGeneration: 4, rankingRevocationPending: false });
    stop();
  });

  it("backs off 4, 8, 16, 32, 60 s while the service is away, and a successful pass resets the count", async () => {
    let up = false;
    const service = fakeService({ "account.me": () => (up ? ok(account()) : Promise.reject(new TypeError("down"))) });
    const host = fakeHost("desktop", { ranking_pending: () => [] });
    const store = signedIn(service, host);
    const stop = watchRanking(world(store, host).loopWorld);
    const times: number[] = [];
    const start = Date.now();
    const count = () => service.sent.length;
    await vi.advanceTimersByTimeAsync(0);
    for (const wait of [4000, 8000, 16000, 32000, 60000, 60000]) {
      const before = count();
      await vi.advanceTimersByTimeAsync(wait - 1);
      expect(count()).toBe(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(count()).toBe(before + 1);
      times.push(Date.now() - start);
    }
    up = true;
    await vi.advanceTimersByTimeAsync(60000);
    const before = count();
    up = false;
    await vi.advanceTimersByTimeAsync(kPassEveryMs);
    expect(count()).toBe(before + 1);
    await vi.advanceTimersByTimeAsync(3999);
    expect(count()).toBe(before + 1);
    await vi.advanceTimersByTimeAsync(1);
    expect(count()).toBe(before + 2);
    stop();
  });

  it("unauthorized resets the online state and ends the loop", async () => {
    const service = fakeService({ "account.me": failed(401, "unauthorized") });
    const host = fakeHost();
    const store = signedIn(service, host);
    const stop = watchRanking(world(store, host).loopWorld);
    await vi.advanceTimersByTimeAsync(0);
    expect(store.account.value).toBeNull();
    const sent = service.sent.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(service.sent.length).toBe(sent);
    stop();
  });

  it("consentRequired refreshes the consent from the service, then waits its back-off", async () => {
    const service = fakeService({ "account.me": ok(account()), "ranking.submit": failed(409, "consentRequired") });
    const host = fakeHost("desktop", { ranking_pending: () => [{ sourceSessionId: "s", lapId: "l" }] });
    const store = signedIn(service, host);
    const stop = watchRanking(world(store, host).loopWorld);
    await vi.advanceTimersByTimeAsync(0);
    expect(service.methods()).toEqual(["account.me", "ranking.submit", "account.me"]);
    await vi.advanceTimersByTimeAsync(3999);
    expect(service.sent).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(service.methods().slice(3)).toEqual(["account.me", "ranking.submit", "account.me"]);
    stop();
  });

  it("on the none host a pass only schedules the next", async () => {
    const service = fakeService({});
    const host = fakeHost("none");
    const store = signedIn(service, host);
    const stop = watchRanking(world(store, host).loopWorld);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(service.sent).toHaveLength(0);
    expect(host.calls).toHaveLength(0);
    stop();
  });
});
