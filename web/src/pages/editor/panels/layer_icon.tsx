// The icon a layer row shows: the group icon, the catalogue entry's named icon, or a box for a
// type the catalogue does not know.
import {
  Activity,
  Box,
  Car,
  CircleDot,
  Cog,
  Droplet,
  Flag,
  Fuel,
  Gauge,
  Group,
  Hash,
  Image,
  Lightbulb,
  Map as MapIcon,
  Minus,
  Mountain,
  Radio,
  Square,
  Star,
  Thermometer,
  Timer,
  TriangleAlert,
  Trophy,
  Type,
  Wind,
  Zap,
} from "lucide-preact";

import { lookupWidget } from "../../../dashboard/catalogue";

const kIcons = {
  Activity,
  Car,
  CircleDot,
  Cog,
  Droplet,
  Flag,
  Fuel,
  Gauge,
  Group,
  Hash,
  Image,
  Lightbulb,
  Map: MapIcon,
  Minus,
  Mountain,
  Radio,
  Square,
  Star,
  Thermometer,
  Timer,
  TriangleAlert,
  Trophy,
  Type,
  Wind,
  Zap,
} as const;

export function LayerIcon(props: { type: string }) {
  if (props.type === "group") return <Group size={14} aria-hidden="true" />;
  const entry = lookupWidget(props.type);
  if (entry === undefined) return <Box size={14} aria-hidden="true" />;
  const Icon = Object.prototype.hasOwnProperty.call(kIcons, entry.icon) ? kIcons[entry.icon as keyof typeof kIcons] : Gauge;
  return <Icon size={14} aria-hidden="true" />;
}
