// Saved reference laps, stored without the "reference." prefix: the references module reads
// it as is, without placeholders.
import type { Table } from "../table";

const reference: Table = {
  apply: "Use as reference",
  applyFailed: "Could not set the reference lap.",
  applying: "Setting the reference…",
  applyUnavailable: "This reference cannot be used with the current car and track.",
  cancel: "Cancel",
  chooseLap: "Choose a lap",
  contextUnavailable: "The car or track of this lap is not identified.",
  delete: "Delete reference",
  deleteFailed: "Could not delete the reference.",
  description: "Name your best laps and use them as the reference for the live delta.",
  incompatibleContext: "This reference is from another car or track.",
  invalid: "Only valid laps can be saved as references.",
  invalidName: "Enter a name of at most 80 characters.",
  lapToSave: "Lap to save",
  loadFailed: "Could not load the references.",
  loading: "Loading references…",
  namePlaceholder: "e.g. Qualifying pace",
  needTrack: "Drive on an identified track to use a reference lap.",
  noEligibleLaps: "No valid laps with detailed data in this session.",
  noReferences: "No saved references for this car and track yet.",
  noSamples: "This lap has no detailed data.",
  openLap: "Open lap",
  otherTrack: "From another track",
  readOnlyFollowing: "References are read-only while you follow a driver.",
  referenceForLap: "Reference for this lap",
  referenceName: "Reference name",
  rename: "Rename",
  renameFailed: "Could not rename the reference.",
  retry: "Try again",
  saveContextUnavailable: "Laps without an identified car and track cannot be saved as references.",
  saveFailed: "Could not save the reference.",
  saveHeading: "Save as reference",
  saveName: "Name",
  saveReference: "Save reference",
  saving: "Saving…",
  title: "Named references",
};

export default reference;
