// The learned tracks card: the learning banner, the list, and the selected track's fields,
// preview, sectors and actions. Every change is an engine command; the engine answers with a
// new `tracks` event.
import { useEffect, useState } from "preact/hooks";

import { toasts } from "../../app/stores";
import { call, currentHost, engineCommand, errorText, saveTextFile } from "../../host";
import { t } from "../../i18n";
import type { TrackListEntry } from "../../../generated/events";
import { addSector, fallbackTrackFile, finitePoints, finiteSectors, kmText, removeSector, sectorChipText, selectedTrack, trackFileName } from "./learned";
import { TrackPreview } from "./track_preview";

// The back end's track file text, else the one built here.
async function trackFileText(track: TrackListEntry, game: string): Promise<string> {
  if (currentHost().kind === "none") return fallbackTrackFile(track);
  try {
    const text = await call("track_json", { id: track.id, game });
    return typeof text === "string" && text !== "" ? text : fallbackTrackFile(track);
  } catch {
    return fallbackTrackFile(track);
  }
}

export async function exportTrack(track: TrackListEntry, game: string): Promise<void> {
  try {
    await saveTextFile(currentHost(), trackFileName(track.name), await trackFileText(track, game), "Varnell track", "json");
  } catch (error) {
    toasts.push(errorText(error), "error");
  }
}

function CommitField({ label, field, value, onCommit }: { label: string; field: string; value: string; onCommit: (value: string) => void }) {
  const [text, setText] = useState(value);
  useEffect(() => setText(value), [value]);
  const commit = (next: string) => {
    if (next !== value) onCommit(next);
  };
  return (
    <label>
      {label}
      <input
        type="text"
        data-field={field}
        value={text}
        onInput={(event) => setText(event.currentTarget.value)}
        onBlur={(event) => commit(event.currentTarget.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") commit(event.currentTarget.value);
        }}
      />
    </label>
  );
}

function TrackDetail({ track, game, language }: { track: TrackListEntry; game: string; language: string }) {
  const rename = (name: string, layout: string) => engineCommand({ type: "trackRename", id: track.id, name, layout });
  const setSectors = (boundaries: number[]) => engineCommand({ type: "trackSetSectors", id: track.id, boundaries });
  const created = new Date(track.created);
  const points = finitePoints(track.points);
  const sectors = finiteSectors(track.sectors);
  return (
    <div class="tracks-detail" data-track={track.id}>
      <CommitField label={t("common.name")} field="name" value={track.name} onCommit={(name) => rename(name, track.layout)} />
      <CommitField label={t("tracks.layout")} field="layout" value={track.layout} onCommit={(layout) => rename(track.name, layout)} />
      <TrackPreview points={points} sectors={sectors} game={game} onAddSector={(boundary) => setSectors(addSector(sectors, boundary))} />
      <p class="tracks-hint">{t("tracks.fromTelemetry")}</p>
      <p class="tracks-facts">
        <span>{kmText(track.lengthM, 3)}</span> · <span>{`${t("tracks.samples")}: ${track.sampleCount}`}</span> ·{" "}
        <span>{Number.isNaN(created.getTime()) ? "—" : created.toLocaleDateString(language === "pt-BR" ? "pt-BR" : "en-US")}</span>
      </p>
      <div class="tracks-chips" data-section="sectors" title={t("tracks.sectors.help")}>
        {sectors.map((boundary, index) => (
          <button key={`${index}-${boundary}`} type="button" class="tracks-chip" data-sector-chip={index} onClick={() => setSectors(removeSector(sectors, index))}>
            {sectorChipText(boundary, index)} ×
          </button>
        ))}
        {sectors.length > 0 && (
          <button type="button" data-action="clear-sectors" onClick={() => setSectors([])}>
            {t("tracks.clearSectors")}
          </button>
        )}
      </div>
      <div class="tracks-buttons">
        <button type="button" data-action="duplicate" onClick={() => engineCommand({ type: "trackDuplicate", id: track.id })}>
          {t("common.duplicate")}
        </button>
        <button type="button" data-action="export" onClick={() => void exportTrack(track, game)}>
          {t("common.export")}
        </button>
        <button type="button" class="danger" data-action="delete" onClick={() => engineCommand({ type: "trackDelete", id: track.id })}>
          {t("common.delete")}
        </button>
      </div>
    </div>
  );
}

export function LearnedTracks({ tracks, learning, game, language }: { tracks: readonly TrackListEntry[]; learning: boolean; game: string; language: string }) {
  const [clicked, setClicked] = useState<string | null>(null);
  const selected = selectedTrack(tracks, clicked);
  return (
    <section class="tracks-card" data-section="learned">
      {learning && (
        <p class="tracks-banner" data-banner="learning">
          {t("tracks.learning")} · {t("learningTrack.help")}
        </p>
      )}
      {tracks.length === 0 ? (
        <p class="tracks-hint">{t("tracks.empty")}</p>
      ) : (
        <div class="tracks-learned">
          <ul class="tracks-list">
            {tracks.map((track) => (
              <li key={track.id}>
                <button type="button" data-track-id={track.id} aria-pressed={track.id === selected?.id} onClick={() => setClicked(track.id)}>
                  <strong>{track.name}</strong>{" "}
                  <span>
                    {track.layout !== "" ? `${track.layout} · ` : ""}
                    {kmText(track.lengthM, 2)}
                  </span>
                  {track.current && <span class="tracks-badge">{t("tracks.current")}</span>}
                </button>
              </li>
            ))}
          </ul>
          {selected && <TrackDetail key={selected.id} track={selected} game={game} language={language} />}
        </div>
      )}
    </section>
  );
}
