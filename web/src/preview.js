// The preview pane: a built page shown inside the converter, in a shadow root so that the
// page's styles and ours never meet. Nothing of the page runs or loads here: its script, head
// and pictures are dropped, and the two things its script does for a reader (switching
// documents, following in-page links) are done by the pane.

const FIXED_SHEET = ':host { display: block; } div.md-document { height: 100%; overflow: auto; } '
  + '.pgw-picture { display: inline-block; padding: 0 .4em; border: 1px dashed currentColor; border-radius: 4px; opacity: .8; } '
  + 'a:focus-visible { outline: 2px solid var(--md-accent); outline-offset: 2px; } '
  // Inside scrolling boxes, so drawn inward where an outer ring would be cut off.
  + 'aside.md-nav a:focus-visible, nav.md-toc a:focus-visible { outline-offset: -2px; } '
  // The menu button is gone (the page's script does not run here), so on a narrow screen the
  // menu stays in the flow above the document instead of sliding in from the side.
  + '@media (max-width: 920px) { aside.md-nav { position: static; width: auto; margin-top: 52px; '
  + 'box-shadow: none; border-right: 0; border-bottom: 1px solid var(--md-line); } '
  + '.md-multi main.md-main { padding-top: 0; } }';

// The page's sheet as it must read in a shadow root, where there is no root element or body.
export function shadowCss(css) {
  return String(css ?? '')
    .replace(/:root\b/g, ':host')
    .replace(/html, body\s*\{/g, ':host, div.md-document {')
    .replace(/body\.md-document/g, 'div.md-document');
}

const ARTICLE = '<article class="md-doc"';

// The page split at its documents: the page with every article but the first left empty, and
// the contents taken out, in article order. A hidden document is parsed only when first shown,
// so a long one does not cost its whole parse at every rebuild.
export function splitArticles(html) {
  const end = html.lastIndexOf('</main>');
  const starts = [];
  for (let at = html.indexOf(ARTICLE); at !== -1 && at < end; at = html.indexOf(ARTICLE, at + 1)) starts.push(at);
  if (starts.length < 2) return { page: html, contents: [] };
  const contents = [];
  let page = html.slice(0, starts[1]);
  for (let i = 1; i < starts.length; i += 1) {
    const next = i + 1 < starts.length ? starts[i + 1] : end;
    const open = html.indexOf('>', starts[i]) + 1;
    const close = html.lastIndexOf('</article>', next);
    if (open === 0 || close < open) return { page: html, contents: [] };
    page += html.slice(starts[i], open) + html.slice(close, next);
    contents.push(html.slice(open, close));
  }
  return { page: page + html.slice(end), contents };
}

// element: the preview element; picture(): the label of pictures in the interface language.
export function createPreview(element, { picture = () => 'Picture' } = {}) {
  const doc = element.ownerDocument;
  const root = element.attachShadow({ mode: 'open' });
  let content = null;
  // Articles whose contents wait to be parsed, with those contents.
  let waiting = new Map();

  const articles = () => (content ? [...content.querySelectorAll('article.md-doc')] : []);

  // Parsed outside the document, where nothing loads or runs; then only our own nodes remain:
  // no script, no menu button (its script is gone), pictures as labelled boxes.
  function nodesOf(html) {
    const parsed = new DOMParser().parseFromString(html, 'text/html');
    for (const gone of parsed.querySelectorAll('script, #md-nav-toggle')) gone.remove();
    const label = picture();
    for (const img of parsed.querySelectorAll('img')) {
      const box = parsed.createElement('span');
      box.className = 'pgw-picture';
      const alt = img.getAttribute('alt');
      box.textContent = `${label}: ${alt ? alt : (img.getAttribute('src') ?? '')}`;
      img.replaceWith(box);
    }
    return parsed.body;
  }

  // Moved rather than copied: the parsed page is thrown away.
  const adopted = (body) => [...body.childNodes].map((node) => doc.adoptNode(node));

  function fill(article) {
    const html = waiting.get(article);
    if (html === undefined) return;
    waiting.delete(article);
    article.append(...adopted(nodesOf(html)));
  }

  function showDocument(article) {
    fill(article);
    for (const a of articles()) a.hidden = a !== article;
    for (const link of content.querySelectorAll('aside.md-nav a[data-doc]')) {
      link.classList.toggle('active', link.getAttribute('data-doc') === article.id);
    }
  }

  function adopt(css) {
    if (!('adoptedStyleSheets' in root) || typeof CSSStyleSheet !== 'function') return;
    try {
      const page = new CSSStyleSheet();
      page.replaceSync(shadowCss(css));
      const fixed = new CSSStyleSheet();
      fixed.replaceSync(FIXED_SHEET);
      root.adoptedStyleSheets = [page, fixed];
    } catch { /* shown unstyled */ }
  }

  function show(html, css) {
    // The head goes before parsing: its title, notice and style sheet are not ours to show.
    const text = String(html ?? '').replace(/<head>[\s\S]*?<\/head>/, '<head></head>');
    const { page, contents } = splitArticles(text);
    const parsed = nodesOf(page);
    const body = doc.createElement('div');
    for (const name of parsed.classList) body.classList.add(name);
    body.append(...adopted(parsed));
    adopt(css);
    root.replaceChildren(body);
    content = body;
    const all = articles();
    waiting = new Map(contents.map((inner, i) => [all[i + 1], inner]));
    const first = all.find((a) => !a.hidden) ?? all[0];
    if (first) showDocument(first);
  }

  function clear() {
    root.replaceChildren();
    content = null;
    waiting = new Map();
  }

  function current() {
    const shown = articles().find((a) => !a.hidden);
    return shown ? shown.id : undefined;
  }

  root.addEventListener('click', (event) => {
    const start = event.target;
    const link = start && typeof start.closest === 'function' ? start.closest('a') : null;
    if (!link) return;
    event.preventDefault();
    const href = link.getAttribute('href') ?? '';
    if (!href.startsWith('#') || !content) return;
    let id;
    try {
      id = decodeURIComponent(href.slice(1));
    } catch {
      return;
    }
    // A heading's id starts with its document's id and "--"; that document is parsed first.
    for (const article of waiting.keys()) {
      if (id === article.id || id.startsWith(`${article.id}--`)) fill(article);
    }
    // Compared as text: an id may hold anything a selector would choke on.
    const target = [...content.querySelectorAll('[id]')].find((el) => el.id === id);
    const article = target ? target.closest('article.md-doc') : null;
    if (!article || !content.contains(article)) return;
    showDocument(article);
    if (target !== article) target.scrollIntoView({ block: 'start' });
  });

  return { show, clear, current, root };
}
