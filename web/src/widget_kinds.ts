// Every widget renderer, registered on import, in one place: the chart, tyre, race and track map
// renderers of widgets/, then the value, race, engine and decoration renderers of the kit. The
// window's entry (main.tsx) imports this module first, so that the widgets' style sheet comes
// before the viewer's.
import "./widgets";
import "./viewer/renderers";
