# build_wasm: the two WebAssembly modules (core, diagram) into web/wasm/ with the module list
# that names their versions, the main bundle that carries that list, and the compressed forms
# of the site's files, for ./pw.
# Sourced by ./pw, which defines ROOT, JOBS and ensure_packages. Debian's Emscripten runs
# its tools on the machine's node, which needs Debian's node modules on its path.
WASM_DIR="$ROOT/build-wasm"

build_wasm() {
  ensure_packages emscripten cmake ninja-build ccache nlohmann-json3-dev
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
  if [ ! -f "$WASM_DIR/build.ninja" ]; then
    emcmake cmake -S "$ROOT/wasm" -B "$WASM_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  fi
  ninja -C "$WASM_DIR" -j "$JOBS" >/dev/null
  node_packages
  node "$ROOT/web/compress.mjs"
}
