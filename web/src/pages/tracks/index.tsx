// The track library: the built-in maps and their update from the public datasets, the
// catalogue of known tracks and the tracks learned from the user's own laps.
import { useEffect, useState } from "preact/hooks";

import { deployment } from "../../app/deployment";
import { boardsStore } from "../../boards";
import { gameHasBoards } from "../../boards/marking";
import { toasts } from "../../app/stores";
import { call, currentHost, engineCommand, errorText, openTextFile, telemetry } from "../../host";
import { currentLanguage, t } from "../../i18n";
import { settings } from "../../settings/current";
import { clearTrackMapCache } from "../../trackmap";
import { useTelemetryPart } from "../sessions/live";
import { BoardsCard } from "./boards_card";
import { CatalogCard, catalogSize } from "./catalog_card";
import { type Catalog, foldSearch, readCatalog } from "./catalogue";
import type { Progress } from "./datasets";
import { LearnedTracks } from "./learned_tracks";
import { PackCard, type PackInfo, readPackInfo, readWorldInfo, type WorldInfo } from "./pack_card";
import { canUpdate, runUpdate } from "./update";
import "./tracks.css";

const useGame = () => useTelemetryPart("status", () => telemetry.status?.game ?? settings.value.game);
const useTracks = () => useTelemetryPart("tracks", () => telemetry.tracks);
const useLearning = () => useTelemetryPart("session", () => telemetry.session?.track.learning === true);

// The summaries and the catalogue; a failed request hides its part.
function useLibrary(game: string, reload: number) {
  const [pack, setPack] = useState<PackInfo | null>(null);
  const [world, setWorld] = useState<WorldInfo | null>(null);
  const [catalog, setCatalog] = useState<Catalog | null>(null);
  useEffect(() => {
    let current = true;
    call("track_pack_info", { game: "gt7" }).then(
      (answer) => current && setPack(readPackInfo(answer)),
      () => current && setPack(null),
    );
    call("track_world_info").then(
      (answer) => current && setWorld(readWorldInfo(answer)),
      () => current && setWorld(null),
    );
    if (currentHost().kind === "none") setCatalog(null);
    else
      call("track_catalog", { game }).then(
        (answer) => current && setCatalog(readCatalog(answer)),
        () => current && setCatalog(null),
      );
    return () => {
      current = false;
    };
  }, [game, reload]);
  return { pack, world, catalog };
}

async function importTrack(): Promise<void> {
  try {
    const text = await openTextFile(currentHost(), "JSON", "json");
    if (text !== null) engineCommand({ type: "trackImport", json: text });
  } catch (error) {
    toasts.push(errorText(error), "error");
  }
}

export default function TracksPage() {
  const game = useGame();
  const tracks = useTracks();
  const learning = useLearning();
  const language = currentLanguage();
  const [reload, setReload] = useState(0);
  const [progress, setProgress] = useState<Progress | null>(null);
  const [values, setValues] = useState(deployment.current());
  const { pack, world, catalog } = useLibrary(game, reload);
  useEffect(() => {
    let current = true;
    deployment.load((method) => call(method)).then((loaded) => current && setValues(loaded));
    return () => {
      current = false;
    };
  }, []);
  const update = () => {
    void runUpdate({
      deployment: values,
      origin: window.location.origin,
      fetch: (url, init) => fetch(url, init),
      call: (method, params) => call(method, params as Record<string, unknown> | undefined),
      command: (command) => engineCommand(command),
      clearMapCache: clearTrackMapCache,
      toast: (text, tone) => toasts.push(text, tone),
      progress: setProgress,
      reload: () => setReload((n) => n + 1),
    }).finally(() => void boardsStore.refresh(true));
  };
  const learnedFolds = tracks.map((track) => foldSearch(track.name));
  return (
    <section class="tracks-page" data-page="tracks">
      <header class="tracks-header">
        <h2>{t("tracks.title")}</h2>
        <button type="button" data-action="import" onClick={() => void importTrack()}>
          {t("common.import")}
        </button>
      </header>
      <PackCard pack={game === "gt7" || pack ? pack : null} world={world} language={language} canUpdate={canUpdate(values)} progress={progress} onUpdate={update} />
      {catalog && catalogSize(catalog, game) > 0 && <CatalogCard catalog={catalog} game={game} learnedFolds={learnedFolds} />}
      <LearnedTracks tracks={tracks} learning={learning} game={game} language={language} />
      {gameHasBoards(game) && <BoardsCard game={game} />}
    </section>
  );
}
