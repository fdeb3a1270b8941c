// The diagram module: the diagram engine and the converter's diagram pass, loaded on demand.
import { call, instantiate } from './wasm.js';

let loading = null;

export function loadDiagram(options) {
  loading ??= instantiate('pagewright-diagram', options).then(
    makeDiagram,
    (error) => { loading = null; throw error; },
  );
  return loading;
}

const renderOptions = (options) => {
  if (options === null || typeof options !== 'object') return undefined;
  // A measuring function cannot cross into the module: the engine measures with its own table.
  const { measure, ...rest } = options;
  return rest;
};

const text = (source) => (source === undefined || source === null ? '' : String(source));

export function makeDiagram(module) {
  const op = (name, request) => call(module, name, request);
  const families = Object.freeze(op('diagram_families', {}).families);
  return Object.freeze({
    // source → { svg, family, warnings }
    render: (source, options) => op('diagram_render', { source: text(source), options: renderOptions(options) }),
    detect: (source) => op('diagram_detect', { source: text(source) }).family,
    families,
    // html → { html, warnings }
    replaceMermaidContainers: (html, options) =>
      op('diagram_replace', { html: String(html ?? ''), options: renderOptions(options) }),
    // A built page and its documents' paths in page order → { html, warnings }.
    diagramPass: (html, paths) => op('diagram_pass', { html, paths }),
  });
}
