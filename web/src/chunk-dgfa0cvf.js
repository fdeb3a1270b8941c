// The diagram engine's chunk, fetched only when a document holds a diagram block.
export { diagramModules } from '../core/diagram_modules.js';
