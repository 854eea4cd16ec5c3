// The window's toasts: short messages that go away by themselves.
import { signal } from "@preact/signals";

import type { Tone } from "../dashboard/document/sync";
import { newId } from "../dashboard/uuid";
import { makeIncident, type Incident } from "./incident";

export interface ToastAction {
  label: string;
  run: () => void;
}

export interface Toast {
  id: string;
  text: string;
  tone: Tone;
  action?: ToastAction;
  incident?: Incident;
}

export const kMaxToasts = 5;
export const kToastMs = 3500;
export const kLongToastMs = 12000;

export interface ToastWorld {
  where: () => string;
  log: (level: "error", message: string) => void;
  schedule?: (run: () => void, ms: number) => unknown;
}

export class ToastStore {
  readonly toasts = signal<Toast[]>([]);

  constructor(private readonly world: ToastWorld) {}

  push(text: string, tone: Tone = "info", action?: ToastAction): void {
    if (this.toasts.value.some((toast) => toast.text === text)) return;
    const toast: Toast = { id: newId(), text, tone };
    if (action) toast.action = action;
    if (tone === "error") {
      toast.incident = makeIncident(text, this.world.where());
      this.world.log("error", `[${toast.incident.id}] ${toast.incident.where}: ${toast.incident.message}`);
    }
    this.toasts.value = [...this.toasts.value.slice(-(kMaxToasts - 1)), toast];
    const schedule = this.world.schedule ?? setTimeout;
    schedule(() => this.dismiss(toast.id), toast.action || toast.incident ? kLongToastMs : kToastMs);
  }

  dismiss(id: string): void {
    if (this.toasts.value.some((toast) => toast.id === id)) this.toasts.value = this.toasts.value.filter((toast) => toast.id !== id);
  }

  runAction(id: string): void {
    const toast = this.toasts.value.find((entry) => entry.id === id);
    this.dismiss(id);
    toast?.action?.run();
  }
}
