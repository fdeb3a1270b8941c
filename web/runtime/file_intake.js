// Files from the user's own gestures: a hidden file input and a drop area.
export const fileIntake = {
  name: 'fileIntake',
  version: '1.0.0',
  type: 'fw.dom.fs',
  dependencies: [],
  factory() {
    const carriesFiles = (event) => {
      const types = event.dataTransfer && event.dataTransfer.types;
      return !!types && Array.from(types).includes('Files');
    };

    // Everything is taken from the transfer before the first await: the platform empties it once
    // the drop event has been dispatched.
    async function fromDataTransfer(dataTransfer) {
      if (!dataTransfer) return [];
      const items = dataTransfer.items ? Array.from(dataTransfer.items) : [];
      if (items.length === 0) {
        return Array.from(dataTransfer.files || []).map((file) => ({ file, handle: null }));
      }
      const pending = [];
      for (const item of items) {
        if (item.kind !== 'file') continue;
        const file = item.getAsFile();
        if (!file) continue;
        let handle = null;
        if (typeof item.getAsFileSystemHandle === 'function') {
          try { handle = item.getAsFileSystemHandle(); } catch { handle = null; }
        }
        pending.push({ file, handle });
      }
      const entries = await Promise.all(pending.map(async ({ file, handle }) => {
        let h = null;
        try { h = handle ? await handle : null; } catch { h = null; }
        return { file, handle: h };
      }));
      return entries
        .filter((e) => !(e.handle && e.handle.kind === 'directory'))
        .map((e) => ({ file: e.file, handle: e.handle && e.handle.kind === 'file' ? e.handle : null }));
    }

    function create(options) {
      const { input, onFiles, dropTarget, zone } = options || {};
      if (!input || typeof input.addEventListener !== 'function') {
        throw new TypeError('fileIntake.create: input is required');
      }
      if (typeof onFiles !== 'function') throw new TypeError('fileIntake.create: onFiles must be a function');
      const attribute = options.dragoverAttribute || 'data-dragover';
      const dropHandles = options.dropHandles === true;
      const target = dropTarget || zone || null;

      let disposed = false;
      let depth = 0;
      let dragging = false;
      const removers = [];
      const listen = (el, type, fn) => {
        el.addEventListener(type, fn);
        removers.push(() => el.removeEventListener(type, fn));
      };

      function setDragging(on) {
        dragging = on;
        for (const el of new Set([zone, target])) if (el) el.setAttribute(attribute, on ? 'true' : 'false');
      }

      listen(input, 'change', () => {
        const files = Array.from(input.files || []);
        // Emptied so that choosing the same file again is still a change.
        input.value = '';
        if (files.length === 0) return;
        if (dropHandles) onFiles(files, 'picker', files.map((file) => ({ file, handle: null })));
        else onFiles(files, 'picker');
      });

      if (zone) {
        if (!zone.hasAttribute('tabindex')) zone.tabIndex = 0;
        listen(zone, 'keydown', (event) => {
          if (event.key !== 'Enter' && event.key !== ' ') return;
          event.preventDefault();
          input.click();
        });
      }

      if (target) {
        listen(target, 'dragenter', (event) => {
          if (!carriesFiles(event)) return;
          event.preventDefault();
          depth += 1;
          setDragging(true);
        });
        listen(target, 'dragover', (event) => {
          if (!carriesFiles(event)) return;
          event.preventDefault();
          event.dataTransfer.dropEffect = 'copy';
        });
        listen(target, 'dragleave', (event) => {
          if (!carriesFiles(event)) return;
          depth = Math.max(0, depth - 1);
          if (depth === 0) setDragging(false);
        });
        listen(target, 'drop', async (event) => {
          if (!carriesFiles(event)) return;
          event.preventDefault();
          depth = 0;
          setDragging(false);
          if (!dropHandles) {
            const files = Array.from(event.dataTransfer.files || []);
            if (files.length) onFiles(files, 'drop');
            return;
          }
          const entries = await fromDataTransfer(event.dataTransfer);
          if (disposed || entries.length === 0) return;
          onFiles(entries.map((e) => e.file), 'drop', entries);
        });
      }

      return {
        pick() {
          if (!disposed) input.click();
        },
        focus() {
          if (!disposed) (zone || input).focus();
        },
        dispose() {
          if (disposed) return;
          disposed = true;
          for (const remove of removers.splice(0)) remove();
          if (dragging) setDragging(false);
          depth = 0;
        },
      };
    }

    return { create, fromDataTransfer };
  },
};

export default fileIntake;
