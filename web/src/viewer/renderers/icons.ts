// The line icons a dashboard can show, by name.
import { Activity, Battery, Car, CircleDot, Cog, Droplet, Flag, Fuel, Gauge, Mountain, Radio, Star, Thermometer, Timer, TriangleAlert, Trophy, Wind, Zap } from "lucide-preact";
import type { ComponentType } from "preact";

type IconComponent = ComponentType<{ size?: number | string; color?: string; strokeWidth?: number | string; absoluteStrokeWidth?: boolean }>;

export const kIcons: Readonly<Record<string, IconComponent>> = {
  Gauge,
  Fuel,
  Flag,
  Timer,
  Thermometer,
  Zap,
  Wind,
  CircleDot,
  Car,
  Activity,
  TriangleAlert,
  Mountain,
  Droplet,
  Cog,
  Star,
  Trophy,
  Radio,
  Battery,
};

export function iconByName(name: string): IconComponent {
  return Object.prototype.hasOwnProperty.call(kIcons, name) ? (kIcons[name] as IconComponent) : Gauge;
}
