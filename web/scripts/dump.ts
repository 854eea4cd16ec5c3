// npm run --silent dump KIND [...]: what the web interface holds, as JSON on stdout.
//   registry            the registry copy's games (channel and direct counts) and unavailable ids
//   csp                 the release and development policies built from app/config/app.json
//   policy [--dist DIR] the built page opened in headless Chromium under the release policy
//   host [--dist DIR]   the built page's host link in Chromium: fake desktop bridge, test
//                       WebSocket bridge, closed bridge port
//   hydrate TEXT [LANG] the settings document a window reads from a stored TEXT (LANG: the
//                       browser language, default "en")
//   language [--dist DIR] the built page on the none host in Chromium switching `language`:
//                       texts and `lang` before and after, and the tables' build time at start
//   messages            the two merged message tables, {"en":{…},"pt-BR":{…}}
//   t LANG KEY [VALUES] one translation as a JSON string (VALUES: a JSON object of placeholder
//                       values; `game` defaults to the default settings' game)
//   parse FILE          a stored dashboard document read as a window reads it (English default
//                       screen names): {ok, warnings, value} or {ok, error}
//   screen-file FILE    a screen file read as the editor's import reads it
//   default GAME LANG   the default document of a game in a language
//   catalogue [GAME]    every widget type in catalogue order with its renderer, category,
//                       channels, provenance, packet level and availability for GAME (gt7)
//   search LANG WORD…   the widget types the library's search finds, in result order
//   new-node TYPE       the node a widget of TYPE starts as
//   fix CURRENT AVAILABLE whether AVAILABLE only fixes CURRENT, so it installs at launch
//   shell [--dist DIR]  the built page's first start in Chromium with a fake desktop bridge:
//                       the requests in order, the root's attributes, the maintenance notice,
//                       the update banner and the screenshots
//   format CHANNEL VALUE [UNITS-JSON] [LANG] [GAME]  one value as the widgets show it:
//                       {text, unit} (a text channel takes VALUE as its text)
//   fill CW CH PW PH    the "fill" stretch of a CW × CH canvas in a PW × PH page: {x, y}
//   viewer [--dist DIR] the viewer in Chromium with a fake desktop bridge: the race screen's
//                       texts, status lines, the low-fuel banner, an unknown widget, the
//                       screenshots, then frame times of the race screen grown to 40 widgets
//                       and of an empty screen, each fed 60 frames/s for 10 s
//   reflow FILE W H     the automatic rearrangement of FILE (a document's first screen, a
//                       screen or a list of nodes) on a W × H canvas: rectangles by node id
//   track-request N     the indices of N finite path points a track map request sends, or
//                       null when none is sent
//   kerbs FILE          a track map answer's kerb flags after smoothing, {left, right}
//   tower ROWS PLAYER-INDEX CARS FOCUS PIN
//                       the car indices the timing tower shows (null: the pinned leader's
//                       separator)
//   pressure PRESET AVG-KPA UNIT
//                       a settled hot average against the preset's window, {text, tone}
//   widgets [--dist DIR] the built page in Chromium with a session on a learned oval, 30 cars
//                       and the oval's real outline: the track map requests, the tower's
//                       positions, the ACC note, the drawn canvases and the screenshots; then
//                       the frame times of a 40-widget screen and of an empty page, 10 s each
//                       at 60 frames a second, with the load average
//   op FILE SCREEN OP-JSON  {doc, ids} after one editing operation on screen SCREEN of FILE;
//                       OP-JSON is {"op": NAME, "args": [...]}, the operation's arguments in order
//   rect-rule RECT HANDLE DX DY MIN GRID SHIFT CANVAS
//                       a resize handle's rectangle (RECT, MIN, CANVAS as JSON; SHIFT true|false)
//   guides BOX RECTS ZOOM CANVAS  the alignment guides of a moved box: {dx, dy, guides}
//   paste FILE SCREEN CLIPBOARD-FILE  {doc, selection, clipboard} after a paste
//   pinch ZOOM D0 D1    the zoom a two-finger pinch from distance D0 to D1 sets
//   since MS            the inspector's "Updated" text for a change MS milliseconds ago
//   overlay-target QUERY LAST-SCREEN MARKER
//                       the overlay a page address chooses (MARKER true|false: the game
//                       overlay window's marker; default settings): {variant, position, bgScale}
//   widget-crop FILE POSITION ID  what widget mode draws of FILE's node ID asked from screen
//                       position POSITION: {position, canvas, rects} or null
//   ipv4 TEXT           the trimmed address when TEXT is a valid IPv4 address, else false
//   port TEXT           the port when TEXT is a UDP port the games may use (1024..65535), else false
//   fold TEXT           TEXT as the settings search compares it (lower case, no accents)
//   report-url STATE-JSON  the problem-report address for {host, language, game, platform,
//                       screen, incident, version}, or null without a maker host
//   throttle EVENTS-FILE  which of the notifications {kind, title, body, at} are sent while the
//                       window is hidden on the desktop host: {sent, results}
//   combo KEY-JSON      an overlay shortcut's capture of one key press {key, code, ctrlKey,
//                       metaKey, altKey, shiftKey}: {action, text}
//   badge STATUS-JSON   the status badge of an engine status: {tone, text, detail}
//   filters STATE-JSON  the `filters` the sessions page sends for a filter state (local days)
//   setup-groups FILE   the "Setup by lap" groups of a `list_laps` answer
//   lap-ranges LIST     lap numbers "1,2,3,5,6" as a group header writes them
//   best-lap FILE       the best lap of a `list_laps` answer: {timeMs, lap, lapId} or null
//   access-key COUNT    COUNT new overlay access keys: lengths, per-character counts, time,
//                       load average and the per-character spread in per cent
//   obs-address PORT SCREEN  the OBS address of the overlay server (SCREEN -1: the app's)
//   phone-address IP PORT SCREEN KEY  the phone page's address, or null
//   warnings LANG FILE  a JSON list of backup warnings as the page shows them
//   discord-line STATUS-JSON  the state line's message key of a discord_status answer
//   discord-error TEXT  the error key of a failed Discord request's text
//   mic-error NAME      the message key of a microphone error name
//   enable-rule SETTINGS-JSON  discord_enable's parameters for {engineerEnabled, maxEnabled, output}
//   endpoint URL        the online service's endpoint as the client posts to it, or "invalidURL"
//   answer STATUS BODY-FILE [LOCATION]  an answer of the online service as the client reads
//                       it: {data} or {error} (a LOCATION: the answer redirects there)
//   backoff N           the ranking loop's wait in ms after N failed passes in a row
//   estimated-m ENTRY N FEET  where the estimate puts board N (FEET true|false) of a corner
//                       entered at ENTRY m along the track
//   board-merge FILE    {map, community, mine} merged for display: the boards by source
//   along FILE X Z      the distance along a `track_map` answer's centre line at (X, Z), or null
//   initials NAME USERNAME  the Online page's avatar letters
//   score VALUE METRIC  a challenge board's score (METRIC bestLap|consistency)
//   period NOW-MS TZ    a new challenge's default period in time zone TZ: {start, end} local texts
//   upload-eligible ROW-JSON  whether a `query_sessions` row is offered for upload
//   sections [--dist DIR]  the overlay, backup and voice sections in Chromium with the fake
//                       desktop bridge: {overlayFailedToast, discardOnCancel, discardOnLeave,
//                       wizardSteps, tokenLogged, keyLogged, screenshots}
//   remote-step PREV-JSON NEXT-JSON  what one change of the link's status asks: {following
//                       (set, cleared or unchanged), restoreOwnGame, sendDriverState,
//                       notifications (their English texts)}
//   link-error TEXT     the message key a link failure's text shows, else the text unchanged
//   engineer-tower FILE the engineer page's timing tower over a standings array: {columns, rows
//                       (each column's cell text)}
//   fingerprint ITEM-JSON [DRIVER]  the library sync's fingerprint of a `query_sessions` item
//   sync-plan PAGES-FILE MEMORY-FILE FORCE  one library sync pass over a list of
//                       `query_sessions` pages with a copy memory ("-" for none): {scanned,
//                       copied, limited, memory}
//   share-name ROW-JSON DRIVER  the file name suggested for sharing a session row
//   setup-item KEY VALUE LANG  a setup value as every setup table shows it: {label, text}
//   setup-calc GAME INPUT-JSON  the setup calculator's suggested items for GAME, or null
//   fuel INPUT-JSON     the fuel calculator's plan (unnamed fields at their defaults), or null
//   strategy INPUT-JSON the race strategy planner's result ({plans, bestStops, error}; a
//                       `unit` field is the fuel unit)
//   baseline STINTS-FILE  the planner's baseline from a `session_stints` answer
//   lap-text TEXT       a lap-time text in ms, or null
//   tools [--dist DIR]  the Tools page in Chromium with a fake desktop bridge for each game:
//                       F1 25's setup in the car, the planner's measured pit loss and its
//                       saved manual entry, the library's saved setup, the A/B tab's offered
//                       sessions, cards and chart dots per side, and the screenshots
//                       (scripts/tools_check.ts prints the outside check's findings and the
//                       edit ratio)
//   sessions [--dist DIR] the sessions page in Chromium with the back end's captured answers:
//                       {rows, laps, csvSaved, importRefusedToast, recordDisabled, deleteAsked}
//                       and the screenshots
//   image-check FILE    the image option's check of FILE's bytes: {ok, mime, bytes}
//   import-screen FILE W H [ID]  the screen file FILE as "Import screen" puts it into a W × H
//                       canvas, with the current screen's id ID (default "current"), or null
//   prepare-lap FILE TIME-MS  a `lap_trace` answer as the lap study prepares it against the
//                       official time: {samples, scale, len}, or null when it cannot be shown
//   corners LEN ZONES   the corners of braking zones starting at ZONES ("100,300,2000" m) on
//                       a LEN-metre lap: [[from, to], …] in metres
//   board-ref BOARDS-FILE BRAKE-M FROM-M TO-M  the board a brake point reads against among the
//                       boards on the lap ([{n, feet, atM}]): {key, values, source} or null
//   bench FILE          the workbench panels of a stored `trackBench` value
//   study [--dist DIR]  the lap study in Chromium with the back end's captured answers: one
//                       lap from "See on the track", two from a friend's compare entry, Space,
//                       Page Down, the workbench editor; {singleLap, twoLaps, labelAdvances,
//                       corners, focusedCorner, benchSaved} and the screenshots
//   vad WAV-FILE        the voice-activity detector over the file in 2,048-sample blocks at its
//                       rate: {rate, blockMs, utterances: [{startMs, lengthMs, counted}]}
//   resample RATE N     N samples at RATE resampled to 16 kHz: {length, minSpan, maxSpan,
//                       interpolated} (span: the inputs an output sample averages)
//   route STATE EVENT   what the voice player does with an engineer event: "play", "pending",
//                       "drop" or "stop-all"; STATE {engineerEnabled, maxEnabled, output,
//                       following, playing (a tier or null)}
//   voice-bench         the detector beside a bare RMS of a 2,048-sample block, an 8 s 48 kHz
//                       utterance's encoding beside a bare 16-bit conversion and base64, with
//                       the load average; the two ratios last
//   voice [--dist DIR]  the built page in Chromium with a fake microphone saying the question
//                       once and the fake bridge: {maxAudioRequests, pcmSeconds, answerFetches,
//                       slotFreed, criticalInterrupted, badClipFetched, …}
//   rule-unit CHANNEL [UNITS-JSON]  the unit beside a rule's value on CHANNEL for the units
//                       (default {"speed":"kmh","temperature":"c","pressure":"psi"})
//   place NAME LAYOUT   the catalogue's place name of a GT7 layout
//   track-file-name NAME  the file name a learned track exports as
//   dataset-path PATH   "kept" or "skipped": whether the update downloads a dataset path
//   bundle FILE         a downloaded track file reduced to the bundle the back end gets, or
//                       {error} (over 8 MiB, not JSON, not an object)
//   findings ORDER FILE a `session_report` answer's finding groups in "lap" or "gain" order:
//                       their zones (null for a zone-less group)
//   coaching FILE       the answer's practice opportunities {zone, gainMs, exercise, kinds}
//   finding-text KIND VALUES-JSON UNITS-JSON LANG  a zone-less finding's title
//   report-text FILE LANG TITLE  the lines of the answer's text export
//   pit-visits FILE     a `session_race_history` answer's pit visits {entry, end, interrupted}
//                       by event id (null: not in the answer)
//   known-context ROW-JSON  whether a row's gameId, carKey and trackKey are a known context
//   ref-name TEXT       whether a named reference may take TEXT as its name
//   loss-reasons ZONE-JSON UNITS  a comparison zone's faster side and its likely reasons
//                       (UNITS: a speed unit or a units object)
//   context FILE        the recorded-context comparison of a `compare_laps` answer: {rows,
//                       counts, cautions}
//   progress-range VALUES  the progress chart's [lo, hi] of comma-separated values, or null
//   multilap-seek X WIDTH POINTS  the axis index a click at X of a WIDTH-wide multi-lap plot
//                       seeks to on an axis of POINTS points, or null
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

import { isFixVersion } from "../src/app/fix_rule";
import { availableForGame, catalogue, lookupWidget, newNode, searchWidgets, widgetChannels } from "../src/dashboard/catalogue";
import { parseDashboard, parseScreenFile } from "../src/dashboard/document";
import { defaultDashboard, defaultScreenNames } from "../src/dashboard/templates";
import { kLanguages, loadLanguage, readMessageValues, tables, translate } from "../src/i18n";
import { registry } from "../src/registry";
import type { Language } from "../src/settings/defaults";
import { readSettings } from "../src/settings/hydrate";
import { probeHost } from "../tests/support/host_probe";
import { probeLanguage } from "../tests/support/language_probe";
import { probeShell } from "../tests/support/shell_probe";
import { cspHeader } from "../tests/support/policy";
import { distDir, probePolicy } from "../tests/support/policy_probe";
import { dumpContext, dumpLossReasons, dumpMultilapSeek, dumpProgressRange } from "./analysis_dump";
import { dumpGuides, dumpOp, dumpPaste, dumpPinch, dumpRectRule } from "./edit_dump";
import { dumpBadge, dumpCombo, dumpFold, dumpIpv4, dumpPort, dumpReportUrl, dumpThrottle } from "./settings_dump";
import { dumpAccessKeys, dumpDiscordError, dumpDiscordLine, dumpEnableRule, dumpMicError, dumpObsAddress, dumpPhoneAddress, dumpSectionsPage, dumpWarnings } from "./sections_dump";
import { dumpOverlayTarget, dumpSince, dumpWidgetCrop } from "./overlay_dump";
import { dumpImageCheck, dumpImportScreen, dumpRuleUnit } from "./panels_dump";
import { dumpFill, dumpFormat, dumpReflow, dumpViewer } from "./viewer_dump";
import { dumpBestLap, dumpFilters, dumpLapRanges, dumpSessionsPage, dumpSetupGroups, dumpShareName } from "./sessions_dump";
import { dumpBench, dumpBoardRef, dumpCorners, dumpPrepareLap, dumpStudyPage } from "./study_dump";
import { dumpBaseline, dumpFuel, dumpLapText, dumpSetupCalc, dumpSetupItem, dumpStrategy, dumpToolsPage } from "./tools_dump";
import { dumpBundle, dumpDatasetPath, dumpPlace, dumpTrackFileName } from "./tracks_dump";
import { dumpKnownContext, dumpPitVisits, dumpRefName } from "./row_panels_dump";
import { dumpCoaching, dumpFindings, dumpFindingText, dumpReportText } from "./report_dump";
import { dumpAlong, dumpAnswer, dumpBackoff, dumpBoardMerge, dumpEndpoint, dumpEstimatedM, dumpInitials, dumpPeriod, dumpScore, dumpUploadEligible } from "./online_dump";
import { dumpResample, dumpRoute, dumpVad, dumpVoiceBench, dumpVoicePage } from "./voice_dump";
import { dumpEngineerTower, dumpFingerprint, dumpLinkError, dumpRemoteStep, dumpSyncPlan } from "./remote_dump";
import { dumpKerbs, dumpPressure, dumpTower, dumpTrackRequest, dumpWidgets } from "./widgets_dump";

const kUsage =
  "usage: npm run --silent dump registry | csp | policy [--dist DIR] | host [--dist DIR] | hydrate TEXT [LANG] | language [--dist DIR] | messages | t LANG KEY [VALUES-JSON] | parse FILE | screen-file FILE | default GAME LANG | catalogue [GAME] | search LANG WORD… | new-node TYPE | fix CURRENT AVAILABLE | shell [--dist DIR] | format CHANNEL VALUE [UNITS-JSON] [LANG] [GAME] | fill CW CH PW PH | reflow FILE W H | viewer [--dist DIR] | track-request N | kerbs FILE | tower ROWS PLAYER-INDEX CARS me|top true|false | pressure custom|accDry|accWet AVG-KPA psi|bar|kpa | widgets [--dist DIR] | op FILE SCREEN OP-JSON | rect-rule RECT HANDLE DX DY MIN GRID SHIFT CANVAS | guides BOX RECTS ZOOM CANVAS | paste FILE SCREEN CLIPBOARD-FILE | pinch ZOOM D0 D1 | ipv4 TEXT | port TEXT | fold TEXT | report-url STATE-JSON | throttle EVENTS-FILE | combo KEY-JSON | badge STATUS-JSON | filters STATE-JSON | setup-groups FILE | lap-ranges LIST | best-lap FILE | share-name ROW-JSON DRIVER | sessions [--dist DIR] | image-check FILE | import-screen FILE W H [ID] | rule-unit CHANNEL [UNITS-JSON] | setup-item KEY VALUE LANG | setup-calc GAME INPUT-JSON | fuel INPUT-JSON | strategy INPUT-JSON | baseline STINTS-FILE | lap-text TEXT | prepare-lap FILE TIME-MS | corners LEN ZONES | board-ref BOARDS-FILE BRAKE-M FROM-M TO-M | bench FILE | place NAME LAYOUT | track-file-name NAME | dataset-path PATH | bundle FILE | vad WAV-FILE | resample RATE N | route STATE-JSON EVENT-JSON | voice-bench | voice [--dist DIR] | tools [--dist DIR] | findings lap|gain FILE | coaching FILE | finding-text KIND VALUES-JSON UNITS-JSON LANG | report-text FILE LANG TITLE | pit-visits FILE | known-context ROW-JSON | ref-name TEXT | loss-reasons ZONE-JSON UNITS | context FILE | progress-range VALUES | multilap-seek X WIDTH POINTS | access-key COUNT | obs-address PORT SCREEN | phone-address IP PORT SCREEN KEY | warnings LANG FILE | discord-line STATUS-JSON | discord-error TEXT | mic-error NAME | enable-rule SETTINGS-JSON | endpoint URL | answer STATUS BODY-FILE [LOCATION] | backoff N | estimated-m ENTRY N FEET | board-merge FILE | along FILE X Z | sections [--dist DIR] | initials NAME USERNAME | score VALUE METRIC | period NOW-MS TZ | upload-eligible ROW-JSON | remote-step PREV-JSON NEXT-JSON | link-error TEXT | engineer-tower FILE | fingerprint ITEM-JSON [DRIVER] | sync-plan PAGES-FILE MEMORY-FILE true|false";

function language(lang: string): Language {
  if (!kLanguages.includes(lang as Language)) throw new Error(`unknown language: ${lang}`);
  return lang as Language;
}

function catalogueFor(game: string): unknown[] {
  return catalogue.entries.map((entry) => {
    const { channels, provenance, requires } = widgetChannels(entry);
    return {
      type: entry.type,
      renderer: entry.renderer,
      category: entry.category,
      hidden: entry.hidden,
      channels,
      provenance,
      requires,
      available: availableForGame(entry, game),
    };
  });
}

function useDist(args: string[]): void {
  const at = args.indexOf("--dist");
  if (at >= 0 && args[at + 1]) process.env.VARNELL_WEB_DIST = resolve(args[at + 1] as string);
}

async function dump(kind: string | undefined, args: string[]): Promise<unknown> {
  switch (kind) {
    case "registry":
      return {
        generatedBy: registry.generatedBy,
        channelCount: registry.channels.length,
        games: registry.games.map((game) => ({
          id: game.id,
          channels: game.channels.length,
          direct: game.direct.length,
        })),
        unavailable: registry.unavailable.map((value) => value.id),
      };
    case "csp":
      return { csp: cspHeader("release"), devCsp: cspHeader("development") };
    case "policy": {
      useDist(args);
      const { consoleTexts: _texts, ...report } = await probePolicy(distDir());
      return report;
    }
    case "host": {
      useDist(args);
      const report = await probeHost(distDir());
      return {
        subscribe: report.subscribe,
        firstWs: report.firstWs,
        acksFor5Frames: report.acksFor5Frames,
        flushed: report.flushed,
        reconnectMs: report.reconnectMs,
        closedPortHost: report.closedPortHost,
      };
    }
    case "hydrate":
      if (args[0] === undefined) return undefined;
      return readSettings(args[0], args[1] ?? "en");
    case "language": {
      useDist(args);
      const { consoleErrors: _errors, ...report } = await probeLanguage(distDir());
      return report;
    }
    case "messages":
      return { en: { ...tables.en }, "pt-BR": { ...tables["pt-BR"] } };
    case "t": {
      const [lang, key, values] = args;
      if (lang === undefined || key === undefined) return undefined;
      return translate(language(lang), key, values === undefined ? undefined : readMessageValues(values));
    }
    case "parse":
      if (args[0] === undefined) return undefined;
      return parseDashboard(readFileSync(args[0], "utf8"), defaultScreenNames("en"));
    case "screen-file":
      if (args[0] === undefined) return undefined;
      return parseScreenFile(readFileSync(args[0], "utf8"));
    case "default": {
      const [game, lang] = args;
      if (game === undefined || lang === undefined) return undefined;
      if (!registry.games.some((entry) => entry.id === game)) throw new Error(`unknown game: ${game}`);
      return defaultDashboard(language(lang), game);
    }
    case "catalogue": {
      const game = args[0] ?? "gt7";
      if (!registry.games.some((entry) => entry.id === game)) throw new Error(`unknown game: ${game}`);
      return catalogueFor(game);
    }
    case "search": {
      const [lang, ...words] = args;
      if (lang === undefined) return undefined;
      return searchWidgets(words.join(" "), language(lang)).map((entry) => entry.type);
    }
    case "new-node": {
      if (args[0] === undefined) return undefined;
      const entry = lookupWidget(args[0]);
      if (entry === undefined) throw new Error(`unknown widget type: ${args[0]}`);
      return newNode(entry, 0, 0, entry.name.en);
    }
    case "fix":
      if (args[0] === undefined || args[1] === undefined) return undefined;
      return isFixVersion(args[0], args[1]);
    case "shell":
      useDist(args);
      return probeShell(distDir());
    case "format":
      return dumpFormat(args);
    case "fill":
      return dumpFill(args);
    case "reflow":
      return dumpReflow(args);
    case "viewer":
      useDist(args);
      return dumpViewer(distDir());
    case "track-request":
      return dumpTrackRequest(args);
    case "kerbs":
      return dumpKerbs(args);
    case "tower":
      return dumpTower(args);
    case "pressure":
      return dumpPressure(args);
    case "widgets":
      useDist(args);
      return dumpWidgets(distDir());
    case "op":
      return dumpOp(args);
    case "rect-rule":
      return dumpRectRule(args);
    case "guides":
      return dumpGuides(args);
    case "paste":
      return dumpPaste(args);
    case "pinch":
      return dumpPinch(args);
    case "since":
      return dumpSince(args);
    case "overlay-target":
      return dumpOverlayTarget(args);
    case "widget-crop":
      return dumpWidgetCrop(args);
    case "ipv4":
      return dumpIpv4(args);
    case "port":
      return dumpPort(args);
    case "fold":
      return dumpFold(args);
    case "report-url":
      return dumpReportUrl(args);
    case "throttle":
      return dumpThrottle(args);
    case "combo":
      return dumpCombo(args);
    case "badge":
      return dumpBadge(args);
    case "filters":
      return dumpFilters(args);
    case "setup-groups":
      return dumpSetupGroups(args);
    case "lap-ranges":
      return dumpLapRanges(args);
    case "best-lap":
      return dumpBestLap(args);
    case "share-name":
      return dumpShareName(args);
    case "setup-item":
      return dumpSetupItem(args);
    case "setup-calc":
      return dumpSetupCalc(args);
    case "fuel":
      return dumpFuel(args);
    case "strategy":
      return dumpStrategy(args);
    case "baseline":
      return dumpBaseline(args);
    case "lap-text":
      return dumpLapText(args);
    case "tools":
      useDist(args);
      return dumpToolsPage(distDir());
    case "sessions":
      useDist(args);
      return dumpSessionsPage(distDir());
    case "image-check":
      return dumpImageCheck(args);
    case "import-screen":
      return dumpImportScreen(args);
    case "rule-unit":
      return dumpRuleUnit(args);
    case "prepare-lap":
      return dumpPrepareLap(args);
    case "corners":
      return dumpCorners(args);
    case "board-ref":
      return dumpBoardRef(args);
    case "bench":
      return dumpBench(args);
    case "study":
      useDist(args);
      return dumpStudyPage(distDir());
    case "place":
      return dumpPlace(args);
    case "track-file-name":
      return dumpTrackFileName(args);
    case "dataset-path":
      return dumpDatasetPath(args);
    case "bundle":
      return dumpBundle(args);
    case "vad":
      return dumpVad(args);
    case "resample":
      return dumpResample(args);
    case "route":
      return dumpRoute(args);
    case "voice-bench":
      return dumpVoiceBench();
    case "findings":
      return dumpFindings(args);
    case "coaching":
      return dumpCoaching(args);
    case "finding-text":
      return dumpFindingText(args);
    case "report-text":
      return dumpReportText(args);
    case "pit-visits":
      return dumpPitVisits(args);
    case "known-context":
      return dumpKnownContext(args);
    case "ref-name":
      return dumpRefName(args);
    case "loss-reasons":
      return dumpLossReasons(args);
    case "context":
      return dumpContext(args);
    case "progress-range":
      return dumpProgressRange(args);
    case "multilap-seek":
      return dumpMultilapSeek(args);
    case "voice":
      useDist(args);
      return dumpVoicePage(distDir());
    case "access-key":
      return dumpAccessKeys(args);
    case "obs-address":
      return dumpObsAddress(args);
    case "phone-address":
      return dumpPhoneAddress(args);
    case "warnings":
      return dumpWarnings(args);
    case "discord-line":
      return dumpDiscordLine(args);
    case "discord-error":
      return dumpDiscordError(args);
    case "mic-error":
      return dumpMicError(args);
    case "enable-rule":
      return dumpEnableRule(args);
    case "endpoint":
      return dumpEndpoint(args);
    case "initials":
      return dumpInitials(args);
    case "score":
      return dumpScore(args);
    case "period":
      return dumpPeriod(args);
    case "upload-eligible":
      return dumpUploadEligible(args);
    case "answer":
      return dumpAnswer(args);
    case "backoff":
      return dumpBackoff(args);
    case "estimated-m":
      return dumpEstimatedM(args);
    case "board-merge":
      return dumpBoardMerge(args);
    case "along":
      return dumpAlong(args);
    case "sections":
      useDist(args);
      return dumpSectionsPage(distDir());
    case "remote-step":
      return dumpRemoteStep(args);
    case "link-error":
      return dumpLinkError(args);
    case "engineer-tower":
      return dumpEngineerTower(args);
    case "fingerprint":
      return dumpFingerprint(args);
    case "sync-plan":
      return dumpSyncPlan(args);
    default:
      return undefined;
  }
}

const [kind, ...rest] = process.argv.slice(2);
// Every kind may read either language: the tables that a page fetches later are here first.
// Awaited, as vite-node closes its server once this module has run, and a table fetched after
// that fails.
await Promise.all(kLanguages.map((lang) => loadLanguage(lang)));
await dump(kind, rest).then(
  (value) => {
    if (value === undefined) {
      console.error(kUsage);
      process.exitCode = 2;
      return;
    }
    process.stdout.write(`${JSON.stringify(value)}\n`);
  },
  (error: unknown) => {
    console.error(`error: ${error instanceof Error ? error.message : String(error)}`);
    process.exitCode = 1;
  },
);
