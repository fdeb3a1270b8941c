// Screen-reader announcements through two live regions, and small ARIA attribute setters.
export const a11y = {
  name: 'a11y',
  version: '1.0.0',
  type: 'fw.dom.utils',
  dependencies: [],
  factory() {
    const regions = { polite: null, assertive: null };

    function region(level) {
      const body = typeof document !== 'undefined' ? document.body : null;
      if (!body) return null;
      let r = regions[level];
      if (r && r.isConnected) return r;
      r = document.createElement('div');
      r.setAttribute('aria-live', level);
      r.setAttribute('aria-atomic', 'true');
      r.setAttribute('role', level === 'assertive' ? 'alert' : 'status');
      r.setAttribute('data-fw-a11y', level);
      // Set through the style object, not the attribute: the page policy forbids inline style
      // attributes but not script-set properties.
      Object.assign(r.style, {
        position: 'absolute', width: '1px', height: '1px', margin: '-1px',
        overflow: 'hidden', clip: 'rect(0 0 0 0)', whiteSpace: 'nowrap', border: '0',
      });
      body.append(r);
      regions[level] = r;
      return r;
    }

    function announce(text, politeness = 'polite') {
      const r = region(politeness === 'assertive' ? 'assertive' : 'polite');
      if (!r) return;
      // Emptying first and writing a moment later makes a repeated text a new change.
      r.textContent = '';
      queueMicrotask(() => { r.textContent = String(text ?? ''); });
    }

    function clearAnnouncements() {
      for (const r of Object.values(regions)) if (r) r.textContent = '';
    }

    const off = (v) => v === null || v === undefined || v === false;

    function aria(element, attributes) {
      if (!element || !attributes) return element;
      for (const [key, value] of Object.entries(attributes)) {
        const name = key.startsWith('aria-') ? key : `aria-${key}`;
        if (off(value)) element.removeAttribute(name);
        else element.setAttribute(name, String(value));
      }
      return element;
    }

    function references(attribute) {
      return (element, ...refs) => {
        if (!element) return element;
        const ids = refs.flat(Infinity)
          .map((r) => (r && typeof r === 'object' ? r.id : r))
          .filter((id) => typeof id === 'string' && id !== '');
        if (ids.length) element.setAttribute(attribute, ids.join(' '));
        else element.removeAttribute(attribute);
        return element;
      };
    }

    function setRole(element, role) {
      if (!element) return element;
      if (off(role)) element.removeAttribute('role');
      else element.setAttribute('role', String(role));
      return element;
    }

    function removeRole(element) {
      if (element) element.removeAttribute('role');
      return element;
    }

    function prefersReducedMotion() {
      try {
        return typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches;
      } catch {
        return false;
      }
    }

    return {
      announce, clearAnnouncements, aria,
      labelledBy: references('aria-labelledby'),
      describedBy: references('aria-describedby'),
      setRole, removeRole, prefersReducedMotion,
    };
  },
};

export default a11y;
