// Who speaks and whom a line is addressed to, as cards over a stream. Every outside text goes
// into the page through textContent.
const overlayQuery = new URLSearchParams(location.search);
const demoMode = overlayQuery.get('demo') === '1';
const defaultRoleColor = '#3B82F6';
const speakingHoldMs = 6000;
const reactionHoldMs = 5000;
const leavingMs = 380;
const castReloadMs = 30000;
const demoRunMs = 50000;

// Canonical agent id -> cast row.
let cast = new Map();
// Whether a cast has come from the server yet.
let castLoaded = false;
// Shown between lines unless the page lies over a stream.
let idleShown = false;

const slots = {
  left: { element: document.getElementById('left'), hold: null, removal: null },
  right: { element: document.getElementById('right'), hold: null, removal: null },
};

function canonicalId(id) {
  return typeof id === 'string' ? id.trim().toLowerCase() : '';
}

function roleColor(row) {
  return typeof row.colorHex === 'string' && /^#[0-9a-fA-F]{6}$/.test(row.colorHex)
    ? row.colorHex : defaultRoleColor;
}

function element(tag, className, text) {
  const made = document.createElement(tag);
  if (className) made.className = className;
  if (text !== undefined) made.textContent = text;
  return made;
}

function faceFor(row) {
  const face = element('div', 'face');
  const name = typeof row.name === 'string' ? row.name : '';
  const initial = element('span', 'initial', name ? Array.from(name)[0] : '?');
  const avatar = row.avatar;
  if (Number.isInteger(avatar) && avatar >= 1 && avatar <= 8) {
    const image = element('img');
    image.alt = '';
    image.addEventListener('error', () => {
      image.remove();
      face.appendChild(initial);
    });
    image.src = '/cast/avatar/' + avatar + '.png';
    face.appendChild(image);
  } else {
    face.appendChild(initial);
  }
  return face;
}

function cardFor(row, kind) {
  const card = element('div', 'card ' + kind);
  card.style.setProperty('--role', roleColor(row));
  card.dataset.agent = canonicalId(row.agentId);
  return card;
}

function showInSlot(slotName, card, holdMs) {
  const slot = slots[slotName];
  clearTimeout(slot.hold);
  clearTimeout(slot.removal);
  slot.removal = null;
  slot.element.replaceChildren(card);
  refreshIdle();
  slot.hold = setTimeout(() => {
    card.classList.add('leaving');
    slot.removal = setTimeout(() => {
      if (slot.element.firstChild === card) slot.element.replaceChildren();
      refreshIdle();
    }, leavingMs);
  }, holdMs);
}

// While no card shows: the cast the page shows lines of, and what it waits for.
function refreshIdle() {
  const idle = document.getElementById('idle');
  const quiet = !slots.left.element.firstChild && !slots.right.element.firstChild;
  idle.hidden = !idleShown || !quiet;
  if (idle.hidden) return;
  const members = idle.querySelector('.idle-cast');
  members.replaceChildren();
  for (const row of cast.values()) {
    const member = cardFor(row, 'idle-member');
    member.className = 'idle-member';
    member.appendChild(faceFor(row));
    member.appendChild(element('span', 'name', typeof row.name === 'string' ? row.name : ''));
    members.appendChild(member);
  }
  idle.querySelector('.idle-text').textContent = !castLoaded
    ? 'Waiting for Tallowin to send the cast'
    : cast.size === 0 ? 'Waiting for agents: none are in this workspace yet'
      : 'Waiting for someone to speak';
}

function captionText(line) {
  const resolved = resolveText(line);
  const characters = Array.from(resolved);
  return characters.length > 160 ? characters.slice(0, 159).join('') + '\u2026' : resolved;
}

function showSpeaking(row, text) {
  const card = cardFor(row, 'speaking');
  card.appendChild(faceFor(row));
  const words = element('div', 'words');
  words.appendChild(element('div', 'name', typeof row.name === 'string' ? row.name : ''));
  const sub = element('div', 'sub');
  const equaliser = element('span', 'eq');
  for (let bar = 0; bar < 4; bar += 1) equaliser.appendChild(element('i'));
  sub.appendChild(equaliser);
  if (typeof row.role === 'string' && row.role) sub.appendChild(element('span', 'role', row.role));
  words.appendChild(sub);
  const line = (typeof text === 'string' ? text : '').replace(/\s+/g, ' ').trim();
  if (line) {
    const caption = element('div', 'caption', captionText(line));
    words.appendChild(caption);
    ensureNames(line, () => {
      caption.textContent = captionText(line);
    });
  }
  card.appendChild(words);
  showInSlot('left', card, speakingHoldMs);
}

function showReaction(row) {
  const card = cardFor(row, 'reaction');
  card.appendChild(faceFor(row));
  card.appendChild(element('div', 'name', typeof row.name === 'string' ? row.name : ''));
  card.appendChild(element('div', 'mentioned', 'mentioned'));
  showInSlot('right', card, reactionHoldMs);
}

function handleEvent(event) {
  if (event === null || typeof event !== 'object') return;
  if (event.kind !== 'event' || typeof event.detail !== 'string') return;
  const detail = event.detail;
  const agentLine = detail.startsWith('agent.message');
  if (!agentLine && !detail.startsWith('human.message')) return;
  const sender = canonicalId(event.agentId);
  if (agentLine && cast.has(sender)) showSpeaking(cast.get(sender), event.text);
  const arrow = detail.indexOf('\u2192');
  if (arrow === -1) return;
  for (const piece of detail.slice(arrow + 1).split(',')) {
    const mentioned = canonicalId(piece.replace('@', ''));
    if (mentioned && mentioned !== sender && cast.has(mentioned)) {
      showReaction(cast.get(mentioned));
      return;
    }
  }
}

function loadCast() {
  fetch('/cast', { cache: 'no-store' })
    .then((response) => response.json())
    .then((rows) => {
      if (!Array.isArray(rows)) return;
      const next = new Map();
      for (const row of rows) {
        if (row !== null && typeof row === 'object') next.set(canonicalId(row.agentId), row);
      }
      cast = next;
      castLoaded = true;
      refreshIdle();
    })
    .catch(() => {});
}

const demoCast = [
  { agentId: 'nova', name: 'Nova', role: 'Brainstormer', colorHex: '#B4E22E', avatar: 7 },
  { agentId: 'verity', name: 'Verity', role: 'Reviewer', colorHex: '#F97316', avatar: 6 },
  { agentId: 'ada', name: 'Ada', role: 'Lead', colorHex: '#F5B31E', avatar: 3 },
];

const demoScript = [
  { at: 600, agentId: 'nova', detail: 'agent.message \u2192 @verity',
    text: 'Okay, eleven directions for the hero \u2014 I love all of them, but #2 is the one.' },
  { at: 9000, agentId: 'verity', detail: 'agent.message \u2192 @nova',
    text: '#2 crashes on the empty state. I am not approving this yet.' },
  { at: 22000, agentId: 'ada', detail: 'agent.message',
    text: 'Cut scope: ship the hero, park the rest. Nova, fix the empty state first.' },
  { at: 35000, agentId: 'nova', detail: 'agent.message',
    text: 'Fixed and pushed. Empty state handled, screenshot in the thread.' },
  { at: 42000, agentId: 'verity', detail: 'agent.message \u2192 @ada',
    text: 'Confirmed \u2014 edge case is gone. Approved.' },
];

function runDemo() {
  cast = new Map(demoCast.map((row) => [canonicalId(row.agentId), row]));
  const playRun = () => {
    for (const step of demoScript) {
      setTimeout(() => handleEvent({
        kind: 'event', agentId: step.agentId, detail: step.detail, text: step.text,
      }), step.at);
    }
  };
  playRun();
  setInterval(playRun, demoRunMs);
}

function startLive() {
  loadCast();
  setInterval(loadCast, castReloadMs);
  const stream = new EventSource('/events');
  stream.onmessage = (message) => {
    let event;
    try {
      event = JSON.parse(message.data);
    } catch (error) {
      return;
    }
    handleEvent(event);
  };
}

const overStream = overlayQuery.get('transparent') === '1' || overlayQuery.get('obs') === '1';
if (overStream) document.body.classList.add('transparent');
idleShown = !demoMode && !overStream;
refreshIdle();
if (demoMode) runDemo();
else startLive();
