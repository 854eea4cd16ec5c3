// The learned tracks' pure parts: the export file and its name, the sector chips and the
// sector list after a change.
import type { TrackListEntry } from "../../../generated/events";

// The track name with every run of characters other than letters, digits, "_" and "-"
// replaced by one "_": the name can never carry a path or a control character.
export function trackFileName(name: string): string {
  return `${name.replace(/[^A-Za-z0-9_-]+/g, "_")}.varnelltrack.json`;
}

// The file the page builds when the back end has no track file text to give.
export function fallbackTrackFile(track: TrackListEntry): string {
  const file = {
    schemaVersion: 1,
    id: track.id,
    name: track.name,
    layout: track.layout,
    created: track.created,
    sampleCount: track.sampleCount,
    lengthM: track.lengthM,
    points: track.points,
    sectors: track.sectors,
    source: "telemetry",
  };
  return JSON.stringify(file, null, 2);
}

// "S2 @ 33.3%": the first boundary starts sector 2.
export function sectorChipText(boundary: number, index: number): string {
  return `S${index + 2} @ ${(boundary * 100).toFixed(1)}%`;
}

export function addSector(sectors: readonly number[], boundary: number): number[] {
  return [...sectors, boundary].sort((a, b) => a - b);
}

export function removeSector(sectors: readonly number[], index: number): number[] {
  return sectors.filter((_, at) => at !== index);
}

// A null length (a value the engine could not send as a number) reads as 0.
export function kmText(lengthM: number | null, decimals: number): string {
  return `${((lengthM ?? 0) / 1000).toFixed(decimals)} km`;
}

// The finite points and boundaries of a track from an event (null stands for a non-finite value).
export function finitePoints(points: readonly (readonly [number | null, number | null])[]): [number, number][] {
  return points.filter((point): point is [number, number] => Number.isFinite(point[0]) && Number.isFinite(point[1]));
}

export function finiteSectors(sectors: readonly (number | null)[]): number[] {
  return sectors.filter((boundary): boundary is number => typeof boundary === "number" && Number.isFinite(boundary));
}

// The clicked track, else the current one, else the first.
export function selectedTrack(tracks: readonly TrackListEntry[], clickedId: string | null): TrackListEntry | undefined {
  return tracks.find((track) => track.id === clickedId) ?? tracks.find((track) => track.current) ?? tracks[0];
}
