// The fake online service's team library and challenges: shared sessions with their files,
// coach feedback, challenges with their boards. Kept in memory for one test; each team is
// open to every signed-in account, as the page's own rules are what the tests look at.
export interface FakeUser {
  id: number;
  name: string;
  username: string;
}

type Params = Record<string, unknown>;
type Outcome = { data: unknown } | { error: string; status: number };

interface Shared {
  id: number;
  teamId: number;
  driver: string;
  driverId: number;
  summary: Record<string, unknown>;
  json: string;
}

interface Note {
  id: number;
  sessionId: number;
  author: string;
  authorId: number;
  lapId: number | null;
  note: string;
  exercise: string;
  status: string;
}

interface Entry {
  user: FakeUser;
  score: number;
  meanMs: number;
  laps: number;
}

interface FakeChallenge {
  id: number;
  title: string;
  scope: string;
  metric: string;
  teamId: number | null;
  creatorId: number;
  source: Shared;
  startsAt: number;
  endsAt: number;
  entries: Entry[];
}

const kPage = 50;

export type FakeLibrary = ReturnType<typeof createFakeLibrary>;

export function createFakeLibrary(nextId: () => number) {
  const shared: Shared[] = [];
  const notes: Note[] = [];
  const challenges: FakeChallenge[] = [];
  const page = <T>(list: T[], offset: unknown) => {
    const from = typeof offset === "number" && offset >= 0 ? offset : 0;
    return { items: list.slice(from, from + kPage), offset: from, total: list.length };
  };
  const laps = (session: Shared) => (Array.isArray(session.summary.laps) ? (session.summary.laps as { timeMs?: unknown }[]) : []);
  const board = (challenge: FakeChallenge, offset: unknown) => {
    const ranked = [...challenge.entries].sort((a, b) => a.score - b.score);
    const { items, total, offset: from } = page(ranked, offset);
    const { source, entries: _entries, ...head } = challenge;
    const context = {
      gameId: source.summary.gameId,
      carKey: source.summary.carKey,
      trackKey: source.summary.trackKey,
      carName: source.summary.carName,
      trackName: source.summary.trackName,
    };
    return {
      challenge: { ...head, ...context },
      items: items.map((entry, at) => ({ rank: from + at + 1, name: entry.user.name, username: entry.user.username, score: entry.score, meanMs: entry.meanMs, laps: entry.laps })),
      offset: from,
      total,
    };
  };
  const ok = (data: unknown): Outcome => ({ data });
  const fail = (error: string, status = 400): Outcome => ({ error, status });

  function run(method: string, params: Params, who: FakeUser): Outcome | undefined {
    switch (method) {
      case "session.list":
        return ok(
          page(
            shared.filter((entry) => entry.teamId === params.teamId).map(({ json: _json, teamId: _team, ...entry }) => entry),
            params.offset,
          ),
        );
      case "session.upload": {
        if (typeof params.json !== "string") return fail("invalidSession");
        let file: { summary?: Record<string, unknown> } = {};
        try {
          file = JSON.parse(params.json);
        } catch {
          return fail("invalidSession");
        }
        const id = nextId();
        shared.unshift({ id, teamId: Number(params.teamId), driver: who.name, driverId: who.id, summary: file.summary ?? {}, json: params.json });
        return ok({ id });
      }
      case "session.get": {
        const found = shared.find((entry) => entry.id === params.sessionId && entry.teamId === params.teamId);
        return found ? ok({ json: found.json }) : fail("notFound", 404);
      }
      case "session.delete": {
        const at = shared.findIndex((entry) => entry.id === params.sessionId);
        if (at >= 0) shared.splice(at, 1);
        return ok(null);
      }
      case "feedback.list":
        return ok(notes.filter((entry) => entry.sessionId === params.sessionId).map(({ sessionId: _s, ...entry }) => entry));
      case "feedback.create": {
        const id = nextId();
        const lapId = typeof params.lapId === "number" ? params.lapId : null;
        notes.push({
          id,
          sessionId: Number(params.sessionId),
          author: who.name,
          authorId: who.id,
          lapId,
          note: String(params.note ?? ""),
          exercise: String(params.exercise ?? ""),
          status: "planned",
        });
        return ok({ id });
      }
      case "feedback.status": {
        const found = notes.find((entry) => entry.id === params.feedbackId);
        if (found) found.status = String(params.status);
        return ok(null);
      }
      case "feedback.delete": {
        const at = notes.findIndex((entry) => entry.id === params.feedbackId);
        if (at >= 0) notes.splice(at, 1);
        return ok(null);
      }
      case "challenge.list":
        return ok(
          page(
            challenges.filter((entry) => entry.scope === "global" || entry.teamId === params.teamId).map(({ id, title, scope, metric }) => ({ id, title, scope, metric })),
            params.offset,
          ),
        );
      case "challenge.sources":
        return ok(shared.filter((entry) => entry.driverId === who.id).map((entry) => ({ id: entry.id, teamId: entry.teamId, summary: entry.summary })));
      case "challenge.create": {
        const source = shared.find((entry) => entry.id === params.sessionId);
        if (!source) return fail("unknownContext");
        if (params.scope === "global" && params.confirmPublic !== true) return fail("publicConsentRequired");
        const id = nextId();
        challenges.unshift({
          id,
          title: String(params.title ?? ""),
          scope: String(params.scope),
          metric: String(params.metric),
          teamId: params.scope === "team" ? source.teamId : null,
          creatorId: who.id,
          source,
          startsAt: Number(params.startsMs),
          endsAt: Number(params.endsMs),
          entries: [],
        });
        return ok({ id });
      }
      case "challenge.get": {
        const found = challenges.find((entry) => entry.id === params.challengeId);
        return found ? ok(board(found, params.offset)) : fail("notFound", 404);
      }
      case "challenge.submit": {
        const found = challenges.find((entry) => entry.id === params.challengeId);
        const source = shared.find((entry) => entry.id === params.sessionId);
        if (!found || !source) return fail("ineligibleSession");
        if (found.scope === "global" && params.confirmPublic !== true) return fail("publicConsentRequired");
        const times = laps(source)
          .map((lap) => Number(lap.timeMs))
          .filter(Number.isFinite);
        if (times.length === 0) return fail("ineligibleSession");
        const score = Math.min(...times);
        const before = found.entries.find((entry) => entry.user.id === who.id);
        if (before && before.score <= score) return ok({ improved: false });
        found.entries = found.entries.filter((entry) => entry.user.id !== who.id);
        found.entries.push({ user: who, score, meanMs: times.reduce((a, b) => a + b, 0) / times.length, laps: times.length });
        return ok({ improved: true });
      }
      case "challenge.withdraw": {
        const found = challenges.find((entry) => entry.id === params.challengeId);
        if (found) found.entries = found.entries.filter((entry) => entry.user.id !== who.id);
        return ok(null);
      }
      case "challenge.delete": {
        const at = challenges.findIndex((entry) => entry.id === params.challengeId);
        if (at >= 0) challenges.splice(at, 1);
        return ok(null);
      }
      default:
        return undefined;
    }
  }

  return { run, shared, notes, challenges };
}
