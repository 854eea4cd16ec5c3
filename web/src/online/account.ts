// The service's account and team answers, each field type-checked where it is used; an
// answer of another shape fails as `unavailable`.
import { OnlineError } from "./client";

export interface Account {
  id: number;
  username: string;
  name: string;
  accountType: string;
  lapRankingEnabled: boolean;
  lapRankingGeneration: number;
  // Added here: the driver turned the ranking off and the service has not confirmed it yet.
  rankingRevocationPending: boolean;
}

export type TeamRole = "owner" | "coach" | "driver";

export interface Team {
  id: number;
  name: string;
  role: TeamRole;
}

export interface Consent {
  enabled: boolean;
  generation: number;
}

const kRoles: readonly TeamRole[] = ["owner", "coach", "driver"];
// More teams than any account has: the rest of a longer list is not read.
export const kMaxTeams = 1_000;

const record = (value: unknown): Record<string, unknown> | null =>
  typeof value === "object" && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
const finite = (value: unknown): value is number => typeof value === "number" && Number.isFinite(value);
const text = (value: unknown): string => (typeof value === "string" ? value : "");
const bad = () => new OnlineError("unavailable");

export function readAccount(answer: unknown): Account {
  const data = record(answer);
  if (!data || !finite(data.id) || typeof data.lapRankingEnabled !== "boolean" || !finite(data.lapRankingGeneration)) throw bad();
  return {
    id: data.id,
    username: text(data.username),
    name: text(data.name),
    accountType: text(data.accountType),
    lapRankingEnabled: data.lapRankingEnabled,
    lapRankingGeneration: data.lapRankingGeneration,
    rankingRevocationPending: false,
  };
}

// A list, or an object holding it under `teams`; entries of another shape are left out.
export function readTeams(answer: unknown): Team[] {
  const list = Array.isArray(answer) ? answer : record(answer)?.teams;
  if (!Array.isArray(list)) throw bad();
  const teams: Team[] = [];
  for (const entry of list.slice(0, kMaxTeams)) {
    const team = record(entry);
    if (!team || !finite(team.id) || typeof team.name !== "string" || !kRoles.includes(team.role as TeamRole)) continue;
    teams.push({ id: team.id, name: team.name, role: team.role as TeamRole });
  }
  return teams;
}

export function readId(answer: unknown): number {
  const id = record(answer)?.id;
  if (!finite(id)) throw bad();
  return id;
}

export function readConsent(answer: unknown): Consent {
  const data = record(answer);
  if (!data || typeof data.enabled !== "boolean" || !finite(data.generation)) throw bad();
  return { enabled: data.enabled, generation: data.generation };
}

// The team selected after a new list: the preferred id, else the current one, else the first.
export function selectTeam(teams: readonly Team[], preferred: number | null | undefined, current: number | null): number | null {
  if (preferred != null && teams.some((team) => team.id === preferred)) return preferred;
  if (current !== null && teams.some((team) => team.id === current)) return current;
  return teams[0]?.id ?? null;
}
