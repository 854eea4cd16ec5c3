// The overlay's one load at a time: the settings text, then the game's document; each read
// only when its text (or the game) changed. Nothing is ever saved from here.
import type { DashboardDocument } from "../../dashboard/document/types";

export interface LoaderWorld {
  loadSettings(): Promise<unknown>;
  // Reads the settings text into the window's settings store.
  hydrate(text: string): void;
  // The settings' game after the settings were read.
  game(): string;
  loadDocument(game: string): Promise<unknown>;
  // The stored text read (parseDashboard), or undefined when it is missing or unreadable.
  parse(text: string | null): DashboardDocument | undefined;
  fallback(game: string): DashboardDocument;
  show(doc: DashboardDocument, game: string): void;
}

export class OverlayLoader {
  private running = false;
  private settingsText: string | undefined;
  private documentText: string | null | undefined;
  private documentGame: string | undefined;

  constructor(private readonly world: LoaderWorld) {}

  get busy(): boolean {
    return this.running;
  }

  // Resolves once this load (or the skip) is done; a load that starts while another runs is
  // skipped.
  async load(): Promise<void> {
    if (this.running) return;
    this.running = true;
    try {
      await this.loadOnce();
    } finally {
      this.running = false;
    }
  }

  private async loadOnce(): Promise<void> {
    const world = this.world;
    try {
      const text = await world.loadSettings();
      if (typeof text === "string" && text !== this.settingsText) {
        this.settingsText = text;
        world.hydrate(text);
      }
    } catch {
      // The previous settings stay.
    }
    const game = world.game();
    let stored: unknown;
    try {
      stored = await world.loadDocument(game);
    } catch {
      return;
    }
    const text = typeof stored === "string" ? stored : null;
    if (this.documentText !== undefined && text === this.documentText && game === this.documentGame) return;
    this.documentText = text;
    this.documentGame = game;
    world.show(world.parse(text) ?? world.fallback(game), game);
  }
}
