// The chart, tyre, session and race renderers register themselves here (see
// src/viewer/renderers/registry.ts); the viewer imports this module once.
export {};
