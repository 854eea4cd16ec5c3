// The problem-report address: the maker's report page for the language, with the app's
// context in the query and, for an error, the incident in the fragment. The maker host and the
// version come from the build's deployment values; without a host there is no address.
import { cleanText, type Incident } from "./incident";

export interface ReportState {
  host: string; // the maker host ("maker.test"), or "" when none is configured
  language: string; // "en" or "pt-BR"
  game: string; // the settings' game id
  gameName: string; // the game's full name
  version: string; // the program's version from the deployment values
  platform: string;
  screen: string; // the given screen, else the current page
  incident?: Incident | null;
}

// The site's id of each game the report form knows; every other game is "other".
const kSiteGames: Readonly<Record<string, string>> = {
  gt7: "gt7",
  f1: "f1-25",
  ac: "ac",
  acc: "acc",
  ams2: "ams2",
  lmu: "lmu",
  iracing: "iracing",
};

const kPlatforms = new Set(["windows", "macos", "linux", "android", "ios", "web"]);

// A bare host name, optionally with a port: nothing that could carry a path, a user name or a
// second host into the address.
const kHostShape = /^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?(?::[0-9]{1,5})?$/;

export function siteGame(game: string): string {
  return Object.prototype.hasOwnProperty.call(kSiteGames, game) ? (kSiteGames[game] as string) : "other";
}

export function reportPlatform(platform: string): string {
  return kPlatforms.has(platform) ? platform : "web";
}

// The report page's address, or null when no valid maker host is configured.
export function reportAddress(state: ReportState): string | null {
  const host = state.host.trim();
  if (!kHostShape.test(host)) return null;
  let url: URL;
  try {
    url = new URL(`https://${host}${state.language === "pt-BR" ? "/pt/reportar-bug" : "/en/report-bug"}`);
  } catch {
    return null;
  }
  if (url.host !== host.toLowerCase() || url.username !== "" || url.password !== "") return null;
  const query = new URLSearchParams();
  query.set("source", "app");
  query.set("game", siteGame(state.game));
  query.set("gameName", cleanText(state.gameName, 80));
  query.set("version", cleanText(state.version, 40));
  query.set("platform", reportPlatform(cleanText(state.platform, 40)));
  query.set("screen", cleanText(state.screen, 80));
  url.search = query.toString();
  const incident = state.incident;
  if (incident) {
    const fragment = new URLSearchParams();
    fragment.set("errorId", cleanText(incident.id, 80));
    fragment.set("message", cleanText(incident.message, 600));
    fragment.set("where", cleanText(incident.where, 80));
    fragment.set("occurredAt", cleanText(incident.occurredAt, 40));
    url.hash = fragment.toString();
  }
  return url.toString();
}
