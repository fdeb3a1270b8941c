// Compiles a module of the core away from the page's thread, while it downloads: the page
// posts the address of the binary and gets back the compiled module, or null when it could
// not be fetched or compiled here (the page then tries itself, and reports what fails).
self.addEventListener('message', async ({ data: address }) => {
  let module = null;
  try {
    module = await WebAssembly.compileStreaming(fetch(address, { credentials: 'same-origin' }));
  } catch { /* null */ }
  self.postMessage(module);
  self.close();
});
