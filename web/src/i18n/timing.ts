// When the message tables began to build: imported before them, so the span measured in
// messages.ts covers evaluating every table module and merging them.
export const kTablesStart = typeof performance === "object" ? performance.now() : 0;
