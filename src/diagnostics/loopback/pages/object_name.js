// Cited object ids read as their kind and title; a raw object or event id is never shown.
const objectIdPattern = /\bobj_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b/gi;
const eventIdPattern = /\bevt_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\b/gi;
// Lowercased object id -> label; an empty label cannot be resolved.
const nameCache = new Map();
const nameInflight = new Set();
const nameWaiters = new Map();

function squeezedText(value) {
  return typeof value === 'string' ? value.replace(/\s+/g, ' ').trim() : '';
}

function composeName(id, reply) {
  const source = reply !== null && typeof reply === 'object' ? reply : {};
  let title = squeezedText(source.title);
  const kind = squeezedText(source.kind);
  if (title.toLowerCase() === String(id).toLowerCase()) title = '';
  if (!title) return kind ? 'Untitled ' + kind.toLowerCase() : 'Untitled item';
  return kind ? kind + ' \u00b7 ' + title : title;
}

function labelFor(id) {
  const label = nameCache.get(id);
  return label ? label : 'the item';
}

function resolveText(text) {
  return String(text)
    .replace(objectIdPattern, (id) => labelFor(id.toLowerCase()))
    .replace(eventIdPattern, () => 'an earlier update');
}

// The take's own name map, when the page plays a take (a Map or a plain object).
function takeNameMap() {
  if (typeof TAKE_NAMES === 'undefined' || TAKE_NAMES === null || typeof TAKE_NAMES !== 'object')
    return null;
  return TAKE_NAMES;
}

function takeNameFor(names, id) {
  if (names instanceof Map) return typeof names.get(id) === 'string' ? names.get(id) : '';
  return Object.prototype.hasOwnProperty.call(names, id) && typeof names[id] === 'string'
    ? names[id] : '';
}

function callWaiter(waiter) {
  try {
    if (typeof waiter === 'function') waiter();
  } catch (error) {
    // One failing caption does not hold the others back.
  }
}

function ensureNames(text, onReady) {
  const source = typeof text === 'string' ? text : String(text || '');
  if (source.indexOf('obj_') === -1) return;
  const ids = [...new Set((source.match(objectIdPattern) || []).map((id) => id.toLowerCase()))];
  const names = takeNameMap();
  if (names) {
    for (const id of ids) {
      if (!nameCache.has(id)) nameCache.set(id, takeNameFor(names, id));
    }
    callWaiter(onReady);
    return;
  }
  for (const id of ids) {
    if (nameCache.has(id)) continue;
    const waiters = nameWaiters.get(id) || [];
    waiters.push(onReady);
    nameWaiters.set(id, waiters);
    if (nameInflight.has(id)) continue;
    nameInflight.add(id);
    fetch('/object-name?id=' + encodeURIComponent(id), { cache: 'no-store' })
      .then((response) => {
        if (response.status === 200) return response.json().then((reply) => composeName(id, reply));
        if (response.status === 404) return '';
        throw new Error('object name unavailable');
      })
      .then((label) => {
        nameInflight.delete(id);
        nameCache.set(id, label);
        const ready = nameWaiters.get(id) || [];
        nameWaiters.delete(id);
        for (const waiter of ready) callWaiter(waiter);
      }, () => {
        // Not cached: the next text that cites the id asks again.
        nameInflight.delete(id);
        nameWaiters.delete(id);
      });
  }
}
