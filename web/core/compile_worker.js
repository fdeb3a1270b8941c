// Compiles a module of the core away from the page's thread, while it downloads: the page
// posts the address of the binary and gets back the compiled module, or why there is none.
self.addEventListener('message', async ({ data: address }) => {
  try {
    const module = await WebAssembly.compileStreaming(fetch(address, { credentials: 'same-origin' }));
    self.postMessage({ module });
  } catch (error) {
    self.postMessage({ error: String(error?.message ?? error) });
  }
  self.close();
});
