// A catalogue entry: what a widget type draws with, its defaults and where the library lists it.
import type { Pair } from "../../i18n/names";
import type { Provenance } from "../../registry";
import type { Category } from "./categories";

export interface Size {
  width: number;
  height: number;
}

export interface WidgetDef {
  type: string;
  name: Pair;
  description: Pair;
  category: Category;
  renderer: RendererId;
  icon: string;
  requiredChannels: readonly string[];
  defaultSize: Size;
  minSize: Size;
  defaultConfig: Readonly<Record<string, unknown>>;
  defaultStyle?: Readonly<Record<string, unknown>>;
  keywords?: readonly string[];
  provenance?: Provenance;
  hidden: boolean;
}

// The written form of a hand-made entry: only what differs from the defaults.
export type WidgetEntry = Omit<WidgetDef, "icon" | "requiredChannels" | "minSize" | "defaultConfig" | "hidden" | "renderer" | "category"> & {
  category: string;
  renderer: string;
  icon?: string;
  requiredChannels?: readonly string[];
  minSize?: Size;
  defaultConfig?: Readonly<Record<string, unknown>>;
  hidden?: boolean;
};

export type RendererId =
  | "number"
  | "bar"
  | "gauge"
  | "led"
  | "status"
  | "sparkline"
  | "timeGraph"
  | "gear"
  | "rpmBar"
  | "shiftLights"
  | "lapCounter"
  | "position"
  | "flag"
  | "revAlert"
  | "deltaNumber"
  | "deltaBar"
  | "deltaGraph"
  | "pedals"
  | "throttleBrake"
  | "steering"
  | "fourCorner"
  | "pressureTarget"
  | "tower"
  | "radar"
  | "carIdentity"
  | "weatherRadar"
  | "tyreBars"
  | "gg"
  | "trackMap"
  | "lapTable"
  | "sectorTable"
  | "fuelHistory"
  | "gearRatios"
  | "text"
  | "rect"
  | "line"
  | "divider"
  | "icon"
  | "image"
  | "spacer"
  | "group";
