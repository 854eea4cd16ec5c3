// The renderers of this folder, registered on import.
import "./values";
