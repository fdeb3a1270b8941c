// Compiles a module of the core away from the page's thread, while it downloads, and keeps it
// until the page asks: `{ compile: address }` starts, `{ send: true }` gets back the compiled
// module, or null when it could not be fetched or compiled here (the page then tries itself,
// and reports what fails). Taking in a compiled module costs the page's thread a long task,
// which it pays only when it needs the module.
let compiled = null;
let wanted = false;

self.addEventListener('message', async ({ data }) => {
  if (typeof data?.compile === 'string' && !compiled) {
    compiled = WebAssembly.compileStreaming(fetch(data.compile, { credentials: 'same-origin' })).catch(() => null);
  } else if (data?.send) {
    wanted = true;
  }
  if (!wanted || !compiled) return;
  const module = await compiled;
  compiled = null;
  self.postMessage(module);
  self.close();
});
