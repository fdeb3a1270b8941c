// The diagram engine's chunk (a file of its own in the built page, fetched only when a document
// holds a diagram block): importing it loads the diagram module; its list
// `diagramModules` holds the front-door record `graphic.diagram`.
import { loadDiagram } from './diagram.js';
import { linkPass } from './diagram_link.js';

const diagram = await loadDiagram();

export const diagramModules = Object.freeze([
  {
    name: 'graphic.diagram',
    version: '0.1.0',
    type: 'lib.graphic.diagram',
    dependencies: [],
    factory() {
      const engine = Object.freeze({
        render: diagram.render,
        detect: diagram.detect,
        families: diagram.families,
        replaceMermaidContainers: diagram.replaceMermaidContainers,
      });
      linkPass(engine, diagram.diagramPass);
      return engine;
    },
  },
]);
