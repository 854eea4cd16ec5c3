// The chart, tyre, session, race and track map renderers, registered on import; the viewer
// imports this module once.
import "./widgets.css";
import "./charts";
import "./race";
import "./track_map";
import "./tyres";
