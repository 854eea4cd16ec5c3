// A stand-in for the maker's online service, for tests on 127.0.0.1 only: the methods the web
// interface calls, answered for fixed accounts, every request recorded with its headers. A test
// can make it answer slowly, with a redirect, with HTML, with apiVersion 2 or with any error
// code, per method. It is a route of the test's own static server (same origin as the page) or
// a server of its own on 127.0.0.1.
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import type { AddressInfo } from "node:net";

import { createFakeLibrary, type FakeLibrary } from "./fake_online_library";

export interface FakeAccount {
  id: number;
  username: string;
  password: string;
  name: string;
  lapRankingEnabled: boolean;
  lapRankingGeneration: number;
}

export interface SeenOnlineRequest {
  method: string;
  params: unknown;
  cookie: string | undefined;
  authorization: string | undefined;
  contentType: string | undefined;
  version: unknown;
  // When it came, on the test's clock (Date.now()).
  atMs: number;
}

// How the service answers one method instead of its normal answer.
export type Misbehaviour = { delayMs: number } | { redirect: string } | { html: true } | { apiVersion: number } | { error: string; status?: number };

export interface FakeOnline {
  prefix: string;
  seen: SeenOnlineRequest[];
  boards: unknown[];
  submitted: { gameId: unknown; appVersion: unknown; marks: unknown[] }[];
  misbehave: Map<string, Misbehaviour>;
  // Each new team's one-use invitation code (64 characters) by team name; "coach" joins as coach.
  inviteCodes: Map<string, string>;
  // The shared sessions, feedback and challenges, for a test that fills a board directly.
  library: FakeLibrary;
  handle: (req: IncomingMessage, res: ServerResponse) => void;
}

export const kFakeAccounts: readonly FakeAccount[] = [
  { id: 7, username: "ana", password: "pit-lane-7", name: "Ana Driver", lapRankingEnabled: true, lapRankingGeneration: 1 },
  { id: 8, username: "coach", password: "sector-3", name: "Coach Rui", lapRankingEnabled: false, lapRankingGeneration: 0 },
  { id: 9, username: "bea", password: "apex-9", name: "Bea Racer", lapRankingEnabled: false, lapRankingGeneration: 0 },
];

const kMaxBody = 1024 * 1024;

export function createFakeOnline(prefix = "/api/online", boards: unknown[] = []): FakeOnline {
  const tokens = new Map<string, FakeAccount>();
  const teams = new Map<number, { id: number; name: string; role: string; code: string }[]>();
  let nextId = 100;
  const library = createFakeLibrary(() => ++nextId);
  const service: FakeOnline = { prefix, seen: [], boards, submitted: [], misbehave: new Map(), handle, inviteCodes: new Map(), library };

  // Answers true: every branch below ends by answering.
  function answer(res: ServerResponse, status: number, body: unknown): true {
    const text = JSON.stringify(body);
    res.writeHead(status, { "Content-Type": "application/json", "Content-Length": Buffer.byteLength(text), "Cache-Control": "no-store" });
    res.end(text);
    return true;
  }

  const ok = (res: ServerResponse, data: unknown) => answer(res, 200, { apiVersion: 1, data });
  const fail = (res: ServerResponse, status: number, code: string) => answer(res, status, { error: { code } });

  function run(method: string, params: Record<string, unknown>, who: FakeAccount | undefined, res: ServerResponse): true {
    if (method === "account.login") {
      const account = kFakeAccounts.find((entry) => entry.username === params.username && entry.password === params.password);
      if (!account) return fail(res, 401, "invalidCredentials");
      const token = `fake-${account.id}-${++nextId}`;
      tokens.set(token, account);
      return ok(res, { token, user: { id: account.id, name: account.name, username: account.username } });
    }
    if (method === "boards.publicList") return ok(res, { boards: service.boards });
    if (!who) return fail(res, 401, "unauthorized");
    switch (method) {
      case "account.me":
        return ok(res, {
          id: who.id,
          username: who.username,
          name: who.name,
          accountType: "driver",
          lapRankingEnabled: who.lapRankingEnabled,
          lapRankingGeneration: who.lapRankingGeneration,
        });
      case "account.logout":
        for (const [token, account] of tokens) if (account === who) tokens.delete(token);
        return ok(res, null);
      case "team.list":
        return ok(
          res,
          (teams.get(who.id) ?? []).map(({ id, name, role }) => ({ id, name, role })),
        );
      case "team.create": {
        const id = ++nextId;
        const code = `JOIN-${id}-`.padEnd(64, "x");
        service.inviteCodes.set(String(params.name ?? ""), code);
        teams.set(who.id, [...(teams.get(who.id) ?? []), { id, name: String(params.name ?? ""), role: "owner", code }]);
        return ok(res, { id });
      }
      case "team.join": {
        for (const list of teams.values()) {
          const team = list.find((entry) => entry.code === params.code);
          if (team) {
            teams.set(who.id, [...(teams.get(who.id) ?? []), { ...team, role: who.username === "coach" ? "coach" : "driver" }]);
            return ok(res, { id: team.id });
          }
        }
        return fail(res, 404, "invalidInvite");
      }
      case "ranking.setConsent":
        who.lapRankingEnabled = params.enabled === true;
        who.lapRankingGeneration += 1;
        return ok(res, { enabled: who.lapRankingEnabled, generation: who.lapRankingGeneration });
      case "ranking.submit": {
        if (!who.lapRankingEnabled) return fail(res, 409, "consentRequired");
        const records = Array.isArray(params.records) ? params.records : [];
        return ok(res, {
          accepted: records.map((record) => ({ sourceSessionId: (record as { sourceSessionId?: unknown }).sourceSessionId, lapId: (record as { lapId?: unknown }).lapId })),
        });
      }
      case "boards.submit":
        service.submitted.push({ gameId: params.gameId, appVersion: params.appVersion, marks: Array.isArray(params.marks) ? params.marks : [] });
        return ok(res, null);
      default: {
        const outcome = library.run(method, params, who);
        if (!outcome) return fail(res, 400, "unknownMethod");
        return "data" in outcome ? ok(res, outcome.data) : fail(res, outcome.status, outcome.error);
      }
    }
  }

  function handle(req: IncomingMessage, res: ServerResponse): void {
    const chunks: Buffer[] = [];
    let size = 0;
    req.on("data", (chunk: Buffer) => {
      size += chunk.length;
      if (size > kMaxBody) req.destroy();
      else chunks.push(chunk);
    });
    req.on("end", () => {
      let body: { version?: unknown; method?: unknown; params?: unknown } = {};
      try {
        body = JSON.parse(Buffer.concat(chunks).toString("utf8"));
      } catch {
        body = {};
      }
      const method = typeof body.method === "string" ? body.method : "";
      const authorization = req.headers.authorization;
      service.seen.push({
        method,
        params: body.params,
        cookie: req.headers.cookie,
        authorization,
        contentType: req.headers["content-type"],
        version: body.version,
        atMs: Date.now(),
      });
      if (req.method !== "POST" || body.version !== 1) return fail(res, 400, "badRequest");
      const token = authorization?.startsWith("Bearer ") ? authorization.slice(7) : undefined;
      const who = token === undefined ? undefined : tokens.get(token);
      const params = typeof body.params === "object" && body.params !== null ? (body.params as Record<string, unknown>) : {};
      const odd = service.misbehave.get(method);
      if (!odd) return run(method, params, who, res);
      if ("delayMs" in odd) {
        setTimeout(() => run(method, params, who, res), odd.delayMs);
        return;
      }
      if ("redirect" in odd) {
        res.writeHead(302, { Location: odd.redirect });
        res.end();
        return;
      }
      if ("html" in odd) {
        res.writeHead(502, { "Content-Type": "text/html" });
        res.end("<!doctype html><title>Bad gateway</title><p>Bad gateway</p>");
        return;
      }
      if ("apiVersion" in odd) return answer(res, 200, { apiVersion: odd.apiVersion, data: {} });
      return fail(res, odd.status ?? 500, odd.error);
    });
  }

  return service;
}

// The service on a server of its own at http://127.0.0.1:PORT/api/online.
export async function startFakeOnline(boards: unknown[] = []): Promise<{ service: FakeOnline; endpoint: string; close: () => Promise<void> }> {
  const service = createFakeOnline("/api/online", boards);
  const server = createServer((req, res) => {
    if ((req.url ?? "").split("?")[0] === service.prefix) service.handle(req, res);
    else {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    service,
    endpoint: `http://127.0.0.1:${port}/api/online`,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
