// The learned track's preview: the road outline when the track map of its line is known (else
// the line drawn wide), the driven line, the start square and the sector circles. A click near
// the line adds a sector boundary there.
import { useEffect, useState } from "preact/hooks";

import { t } from "../../i18n";
import { getTrackMap, readMapColors, roadOutlinePath, type TrackMap } from "../../trackmap";
import { boundaryAt, boundaryIndex, cumulative, fitPoints, kPreviewHeight, kPreviewWidth, project } from "./preview";

type Point = readonly [number, number];

interface TrackPreviewProps {
  points: readonly Point[];
  sectors: readonly number[];
  game: string;
  onAddSector: (boundary: number) => void;
}

function useTrackMap(points: readonly Point[], game: string): TrackMap | null {
  const [map, setMap] = useState<TrackMap | null>(null);
  useEffect(() => {
    let current = true;
    setMap(null);
    if (points.length > 1)
      getTrackMap(points, game).then(
        (answer) => current && setMap(answer),
        () => undefined,
      );
    return () => {
      current = false;
    };
  }, [points, game]);
  return map;
}

export function TrackPreview({ points, sectors, game, onAddSector }: TrackPreviewProps) {
  const map = useTrackMap(points, game);
  const fit = fitPoints(points);
  const view = `0 0 ${kPreviewWidth} ${kPreviewHeight}`;
  if (!fit) return <svg class="tracks-preview" role="img" aria-label={t("tracks.sectors")} data-empty="" viewBox={view} width={kPreviewWidth} height={kPreviewHeight} />;
  const at = (x: number, z: number) => project(fit, x, z);
  const line = points
    .map(([x, z]) =>
      at(x, z)
        .map((v) => v.toFixed(1))
        .join(","),
    )
    .join(" ");
  const outline = map ? roadOutlinePath(map, at) : "";
  const distances = cumulative(points);
  const start = points[0] as Point;
  const [sx, sy] = at(start[0], start[1]);
  const click = (event: MouseEvent) => {
    const box = (event.currentTarget as SVGSVGElement).getBoundingClientRect();
    const px = ((event.clientX - box.left) * kPreviewWidth) / (box.width || kPreviewWidth);
    const py = ((event.clientY - box.top) * kPreviewHeight) / (box.height || kPreviewHeight);
    const boundary = boundaryAt(points, fit, px, py);
    if (boundary !== null) onAddSector(boundary);
  };
  return (
    <div class="tracks-preview-box">
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: a click on the line is a pointer shortcut; the sector chips and their clear stay on the keyboard */}
      <svg class="tracks-preview" role="img" aria-label={t("tracks.sectors.help")} viewBox={view} width={kPreviewWidth} height={kPreviewHeight} onClick={click}>
        {outline !== "" ? (
          <path d={outline} fill={readMapColors().road} fill-rule="evenodd" />
        ) : (
          <polyline points={line} fill="none" stroke="#2a323c" stroke-width="9" stroke-linejoin="round" />
        )}
        <polyline points={line} fill="none" stroke="#8a96a6" stroke-width="1.5" />
        <rect x={sx - 4} y={sy - 4} width="8" height="8" fill="#ffffff" />
        {sectors.map((boundary, index) => {
          const point = points[boundaryIndex(distances, boundary)];
          if (!point) return null;
          const [cx, cy] = at(point[0], point[1]);
          return (
            <g key={`${index}-${boundary}`} data-sector={index + 2}>
              <circle cx={cx} cy={cy} r="6" fill="#ffb020" />
              <text x={cx + 8} y={cy - 8} fill="#ffb020" font-size="11">{`S${index + 2}`}</text>
            </g>
          );
        })}
      </svg>
      {map && map.quality !== "" && (
        <span class="tracks-badge" data-quality={map.quality} title={t(`track.source.${map.quality}Hint`)}>
          {t(`track.source.${map.quality}`)}
        </span>
      )}
    </div>
  );
}
