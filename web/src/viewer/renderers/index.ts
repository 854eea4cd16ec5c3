// The renderers of this folder, registered on import.
import "./values";
import "./race";
import "./engine";
import "./decorations";
