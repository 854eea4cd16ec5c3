// The chart, tyre, session, race and track map renderers, registered on import; the window
// imports this module once, through widget_kinds.ts.
import "./widgets.css";
import "./charts";
import "./race";
import "./track_map";
import "./tyres";
