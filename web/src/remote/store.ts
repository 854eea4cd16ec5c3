// The window's side of the peer link: the last status, the driver's reported game and screen,
// the engineer message shown to the driver, and the following flags the dashboard document
// store reads. Owned by the page's one thread; every outside effect goes through `RemoteWorld`.
//
// Every window keeps the flags (a pane's automatic save must not reach the followed driver's
// dashboards); only the main window loads documents, restores the own game, reports the driver
// state, beeps, toasts and notifies.
import { type Signal, signal } from "@preact/signals";

import type { NotifyKind } from "../app/notify";
import type { LoadedDocument } from "../dashboard/document";
import { bannerKind, bannerText, type BannerKind } from "../pages/overlay/banner";
import { failureText, linkErrorText } from "./link_error";
import { OwnGameMemory } from "./own_game";
import { remoteSteps } from "./steps";
import { kOffStatus, type RemoteStatus, readRemoteStatus } from "./status";

export interface EngineerMessage {
  id: number;
  text: string;
  kind: BannerKind;
  at: number;
}

export interface DriverView {
  game: string | null;
  screen: number | null;
}

export type Tone = "error" | "warning" | "info" | "success";

export interface FollowFlags {
  following: Signal<boolean>;
  writesBlocked: Signal<boolean>;
  driverName: Signal<string>;
  linkState: Signal<string>;
}

export interface RemoteWorld {
  main: boolean;
  call: (method: string, params?: Record<string, unknown>) => Promise<unknown>;
  t: (key: string, values?: Record<string, string | number>) => string;
  knownGame: (game: string) => boolean;
  storage: () => Storage | undefined;
  remote: () => { name: string; beep: boolean; followScreen: boolean };
  settingsGame: () => string;
  setSettingsGame: (game: string) => void;
  lastScreen: () => number;
  documentGame: () => string;
  dirty: () => boolean;
  loadGameDocument: (game: string) => Promise<LoadedDocument>;
  flushDocument: () => Promise<void>;
  // Puts a loaded document into the dashboard store (with the game's short name and fuel unit).
  useDocument: (loaded: LoadedDocument, game: string) => void;
  markDirty: () => void;
  screen: () => number;
  setScreen: (screen: number) => void;
  toast: (text: string, tone: Tone) => void;
  notify: (kind: NotifyKind, title: string, body: string) => void;
  beep: (kind: BannerKind) => void;
  now: () => number;
}

const kScreens = 4; // dashboard screens 0..3; 4 is the game overlay's

const screenIndex = (value: unknown): number | null => (typeof value === "number" && Number.isInteger(value) && value >= 0 && value < kScreens ? value : null);

export class RemoteStore {
  readonly status = signal<RemoteStatus>(kOffStatus);
  readonly driver = signal<DriverView>({ game: null, screen: null });
  readonly message = signal<EngineerMessage | null>(null);
  private driverDocumentLoaded = false;
  private loads: Promise<void> = Promise.resolve();
  private messages = 0;
  readonly ownGame: OwnGameMemory;

  constructor(
    private readonly world: RemoteWorld,
    private readonly flags: FollowFlags,
  ) {
    this.ownGame = new OwnGameMemory(world.storage, world.knownGame);
  }

  private setFollowing(on: boolean): void {
    this.driverDocumentLoaded = false;
    this.flags.following.value = on;
    this.updateBlock();
  }

  // A pane never loads the driver's document itself, so its writes stay blocked while following.
  private updateBlock(): void {
    this.flags.writesBlocked.value = this.flags.following.value && !(this.world.main && this.driverDocumentLoaded);
  }

  get following(): boolean {
    return this.flags.following.value;
  }

  get documentLoaded(): boolean {
    return this.driverDocumentLoaded;
  }

  dismiss(): void {
    this.message.value = null;
  }

  // One event of the link's listener group: the whole envelope {t, d}.
  handleEvent(envelope: { t: string; d: unknown }): void {
    const { t: kind, d } = envelope;
    if (kind === "remote") this.handleStatus(d);
    else if (!this.world.main) return;
    else if (kind === "driverState") this.handleDriverState(d);
    else if (kind === "engineerMessage") this.handleMessage(d);
    else if (kind === "engineerScreen") this.handleScreen(d);
    else if (kind === "remoteDocument") void this.handleRemoteDocument(d);
  }

  handleStatus(payload: unknown): void {
    const previous = this.status.value;
    const next = readRemoteStatus(payload);
    const steps = remoteSteps(previous, next, this.world.t);
    this.status.value = next;
    this.flags.driverName.value = next.role === "engineer" ? next.driver : "";
    this.flags.linkState.value = next.role === "engineer" ? next.state : "";
    if (steps.startFollowing) {
      this.setFollowing(true);
      const known = this.driver.value;
      if (this.world.main && known.game !== null) this.applyDriverState(known.game, known.screen);
    }
    if (steps.stopFollowing) {
      this.setFollowing(false);
      if (this.world.main) void this.restoreOwnGame().catch(() => undefined);
    }
    if (!this.world.main) return;
    if (steps.sendDriverState) this.sendDriverState();
    for (const note of steps.notifications) this.world.notify(note.kind, note.title, note.body);
  }

  handleDriverState(payload: unknown): void {
    const raw = payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
    const game = typeof raw.game === "string" && this.world.knownGame(raw.game) ? raw.game : null;
    const screen = typeof raw.screen === "number" && Number.isFinite(raw.screen) ? raw.screen : null;
    if (this.following) this.applyDriverState(game, screen);
    else this.driver.value = { game, screen };
  }

  private applyDriverState(game: string | null, screen: number | null): void {
    this.driver.value = { game, screen };
    if (game !== null && (!this.driverDocumentLoaded || this.world.documentGame() !== game)) void this.loadDriverDocument(game).catch(() => undefined);
    const shown = screenIndex(screen);
    if (shown !== null && this.world.remote().followScreen) this.world.setScreen(shown);
  }

  // Queued behind any earlier load, so loads run one at a time.
  loadDriverDocument(game: string): Promise<void> {
    const run = this.loads.then(async () => {
      if (!this.following) return;
      if (this.driverDocumentLoaded && this.world.documentGame() === game) return;
      if (this.driverDocumentLoaded && this.world.dirty()) await this.world.flushDocument();
      const loaded = await this.world.loadGameDocument(game);
      if (!this.following) return;
      if (this.driverDocumentLoaded && this.world.dirty()) await this.world.flushDocument();
      this.world.useDocument(loaded, game);
      this.driverDocumentLoaded = true;
      this.updateBlock();
    });
    this.loads = run.catch(() => undefined);
    return run;
  }

  async restoreOwnGame(): Promise<void> {
    const game = this.ownGame.recall() ?? this.world.settingsGame();
    this.ownGame.forget();
    this.driver.value = { game: null, screen: null };
    const loaded = await this.world.loadGameDocument(game);
    this.world.useDocument(loaded, game);
    if (loaded.fresh) this.world.markDirty();
    if (this.world.settingsGame() !== game) this.world.setSettingsGame(game);
    this.world.setScreen(Math.min(kScreens - 1, Math.max(0, Math.trunc(this.world.lastScreen()) || 0)));
  }

  sendDriverState(): void {
    if (this.status.value.role !== "sharing") return;
    this.world.call("remote_driver_state", { game: this.world.documentGame(), screen: this.world.screen() }).catch(() => undefined);
  }

  handleMessage(payload: unknown): void {
    const raw = payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
    const text = bannerText(raw.text);
    if (text === "") return;
    const kind = bannerKind(raw.kind);
    this.messages += 1;
    this.message.value = { id: this.messages, text, kind, at: this.world.now() };
    if (this.world.remote().beep) this.world.beep(kind);
    this.world.notify("engineerMessage", this.world.t("notify.msgTitle"), text);
  }

  handleScreen(payload: unknown): void {
    const raw = payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
    const screen = screenIndex(raw.screen);
    if (screen !== null) this.world.setScreen(screen);
  }

  async handleRemoteDocument(payload: unknown): Promise<void> {
    const raw = payload !== null && typeof payload === "object" ? (payload as Record<string, unknown>) : {};
    const game = typeof raw.game === "string" ? raw.game : "";
    if (!this.world.knownGame(game) || game !== this.world.documentGame()) return;
    const { t, toast } = this.world;
    if (this.world.dirty()) {
      toast(t("remote.docConflict"), "warning");
      return;
    }
    let loaded: LoadedDocument;
    try {
      loaded = await this.world.loadGameDocument(game);
    } catch {
      return;
    }
    // Edits made while it loaded are the driver's own and win.
    if (this.world.dirty() || this.world.documentGame() !== game) {
      toast(t("remote.docConflict"), "warning");
      return;
    }
    this.world.useDocument(loaded, game);
    const last = Math.max(0, loaded.doc.screens.length - 1);
    if (this.world.screen() > last) this.world.setScreen(last);
    toast(t("remote.docUpdated"), "info");
  }

  // The engineer card's Connect; true once connected. The failure's text is toasted mapped.
  async connect(code: string): Promise<boolean> {
    const { world } = this;
    try {
      if (world.dirty()) await world.flushDocument();
      this.ownGame.remember(world.documentGame());
      const answer = await world.call("remote_connect", { code: code.trim(), name: world.remote().name });
      const name = typeof answer === "string" && answer.trim() !== "" ? answer.trim() : isNamed(answer) ? answer.name : world.t("remote.driver");
      world.toast(world.t("remote.connectedTo", { name }), "success");
      return true;
    } catch (failure) {
      this.ownGame.forget();
      world.toast(linkErrorText(failureText(failure), world.t), "error");
      return false;
    }
  }

  async disconnect(): Promise<void> {
    const { world } = this;
    try {
      if (world.dirty() && this.driverDocumentLoaded) await world.flushDocument();
      await world.call("remote_disconnect");
    } catch (failure) {
      world.toast(linkErrorText(failureText(failure), world.t), "error");
    }
  }

  // Trimmed and cut to 140 characters; nothing is sent when empty. True when sent.
  async sendMessage(text: string, kind: BannerKind): Promise<boolean> {
    const { world } = this;
    const shown = bannerText(text.trim());
    if (shown === "") return false;
    try {
      await world.call("remote_message", { text: shown, kind });
      world.toast(world.t("remote.sent"), "success");
      return true;
    } catch (failure) {
      world.toast(linkErrorText(failureText(failure), world.t), "error");
      return false;
    }
  }

  // Once the host is connected: the current status, handled as a `remote` event. A failure
  // leaves the role off until the next event.
  async askStatus(): Promise<void> {
    try {
      this.handleStatus(await this.world.call("remote_status"));
    } catch {
      // Role stays as it was.
    }
  }
}

function isNamed(value: unknown): value is { name: string } {
  return value !== null && typeof value === "object" && typeof (value as { name?: unknown }).name === "string" && (value as { name: string }).name.trim() !== "";
}
