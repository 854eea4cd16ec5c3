// The dashboard document: its format, reading and repair, the window's store with undo,
// saving, game switching, versions and screen files.
export { colourName, imageSource, kMaxText } from "./fields";
export { documentWritesBlocked, followingDriver } from "./follow";
export { layoutNodes, layoutScreen, normalizeDocument } from "./layout";
export { defaultScreenName, kDefaultCanvas, parseDashboard, readAlert } from "./parse";
export { kMaxDepth, readNode, readScreen, repairTree } from "./read_screen";
export { cleanFileName, documentFileName, documentFileText, parseScreenFile, screenFileName, screenFileText } from "./screen_file";
export { DashboardStore, kHistoryLimit, kMergeWindowMs, type HistoryEntry, type StoreEvent } from "./store";
export { DocumentSync, kAutoSaveDelayMs, kWritesBlocked, type DocumentLink, type LoadedDocument, type Tone } from "./sync";
export * from "./types";
export { AutoVersions, DocumentVersions, kPeriodicMs, kSameLabelMs, type VersionInfo } from "./versions";
