// The dashboard game that was open when the user connected to a driver, kept for the restore
// after following ends: in memory and in the window's session storage, so a reload while
// following still knows it. A stored value is used only when it is a known game id.
export const kOwnGameKey = "orvane7.remote.ownGame";

export class OwnGameMemory {
  private game: string | undefined;

  constructor(
    private readonly storage: () => Storage | undefined,
    private readonly known: (game: string) => boolean,
  ) {}

  remember(game: string): void {
    this.game = game;
    try {
      this.storage()?.setItem(kOwnGameKey, game);
    } catch {
      // Session storage that cannot be written is ignored.
    }
  }

  recall(): string | undefined {
    if (this.game !== undefined) return this.game;
    let stored: string | null = null;
    try {
      stored = this.storage()?.getItem(kOwnGameKey) ?? null;
    } catch {
      stored = null;
    }
    return stored !== null && this.known(stored) ? stored : undefined;
  }

  forget(): void {
    this.game = undefined;
    try {
      this.storage()?.removeItem(kOwnGameKey);
    } catch {
      // As above.
    }
  }
}
