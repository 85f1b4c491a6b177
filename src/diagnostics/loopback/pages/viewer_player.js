// The take viewer: a take's validated state, the player on its virtual clock, and the show.
// Every text from the take is placed as text, never as markup.

const HUMAN_ID = '__human__';
const HUMAN_ROW = { agentId: HUMAN_ID, name: 'You', role: '', colorHex: '#9AA7B5' };
const ACCENT = '#3B82F6';
const takePattern = /^take-[A-Za-z0-9_-]+\.json$/;
const objectKeyPattern = /^obj_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const base64Pattern = /^[A-Za-z0-9+/=]+$/;
const colorPattern = /^#[0-9a-fA-F]{6}$/;
const playedKinds = new Set(['event', 'lifecycle', 'terminal', 'ladder']);

let TAKE_AVATARS = {};
let cast = new Map();
let curRoomId = null;
let curCast = new Set();

// The player.
const P = {
  evs: [], idx: 0, vt: 0, t0: 0, totalMs: 0, st: 'empty', speed: 1, maxGapMs: 4000,
  working: new Map(), lastFrame: null, frameRequested: false, roomName: 'Dizuri', tasks: null,
};

// The show.
const S = {
  messages: 0, contributions: new Map(), lastSpeaker: null, speaking: null,
  boardCounts: { ready: 0, progress: 0, blocked: 0, done: 0 }, cardColumns: new Map(),
  tickerMove: 0, seen: new Set(), cards: new Map(), badges: new Map(), moods: new Map(),
  crawl: null, freshCards: 0, spotlightAgent: null,
};

const $ = (id) => document.getElementById(id);

function el(tag, className, text) {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined && text !== null) node.textContent = String(text);
  return node;
}

function canon(id) {
  return typeof id === 'string' ? id.trim().toLowerCase() : '';
}

function squeeze(text) {
  return typeof text === 'string' ? text.replace(/\s+/g, ' ').trim() : '';
}

function roleColor(row) {
  return row && typeof row.colorHex === 'string' && colorPattern.test(row.colorHex) ? row.colorHex : ACCENT;
}

function rowFor(id) {
  return id === HUMAN_ID ? HUMAN_ROW : cast.get(id);
}

function nameOf(id) {
  const row = rowFor(id);
  return row ? row.name : '';
}

function clockText(seconds) {
  const s = Math.max(0, Math.floor(seconds));
  return Math.floor(s / 60) + ':' + String(s % 60).padStart(2, '0');
}

function clockSecond() {
  return Math.floor(P.vt / 1000);
}

function ordinal(n) {
  const tens = n % 100;
  if (tens >= 11 && tens <= 13) return n + 'th';
  const last = n % 10;
  return n + (last === 1 ? 'st' : last === 2 ? 'nd' : last === 3 ? 'rd' : 'th');
}

function metaLine(row) {
  return [row.role, row.model, row.effort].filter((part) => typeof part === 'string' && part).join(' \u00b7 ');
}

// The mentioned ids of an event's detail: after the first "→", split at ",".
function mentionsOf(detail) {
  if (typeof detail !== 'string') return [];
  const at = detail.indexOf('\u2192');
  if (at === -1) return [];
  return detail.slice(at + 1).split(',').map((piece) => canon(piece.replace('@', ''))).filter((id) => id);
}

const failureWords = /(?<![\p{L}\p{N}_'])(?:blocked|can't|cant|cannot|fail|failed|failing|fails|broken|crash|crashes|crashed|crashing|not\s+approving|reject|rejected|rejecting|stop|revert|reverted)(?![\p{L}\p{N}_'])/iu;
const doneWords = /(?<![\p{L}\p{N}_'])(?:done|shipped|fixed|pushed|approved|confirmed|merged|complete|completed|resolved|landed)(?![\p{L}\p{N}_'])/iu;

// The tone of a resolved line; the first match wins.
function toneOf(text) {
  const plain = String(text).replace(/\u2019/g, "'");
  if (failureWords.test(plain)) return 'failure';
  if (doneWords.test(plain)) return 'done';
  if (plain.includes('?')) return 'question';
  if (plain.includes('!')) return 'exclamation';
  return null;
}
const toneStamps = { failure: '\u2715', done: '\u2713', question: '?', exclamation: '!' };

const columns = {
  ready: { title: 'To Do', ticker: 'To Do', color: '#8FA3B8' },
  progress: { title: 'Doing', ticker: 'In Progress', color: '#3B82F6' },
  blocked: { title: 'Blocked', ticker: 'Blocked', color: '#F97316' },
  done: { title: 'Done', ticker: 'Done', color: '#3FB950' },
};
const columnByType = {
  'task.created': 'ready', 'task.ready': 'ready', 'task.reopened': 'ready', 'task.released': 'ready',
  'task.unstranded': 'ready', 'task.claimed': 'progress', 'task.started': 'progress',
  'task.assigned': 'progress', 'task.unblocked': 'progress', 'task.blocked': 'blocked',
  'task.stale_blocked': 'blocked', 'task.failed': 'blocked', 'task.dead_letter': 'blocked',
  'task.reclaim_exhausted': 'blocked', 'task.completed': 'done',
};

function columnOf(type) {
  return Object.prototype.hasOwnProperty.call(columnByType, type) ? columnByType[type] : null;
}

const fileIcons = { image: '\u{1F5BC}\uFE0F', document: '\u{1F4C4}', text: '\u{1F4DD}', audio: '\u{1F3B5}', video: '\u{1F3AC}', code: '\u{1F9E9}' };

// ---- Faces and expressions ----

function faceFor(row, size) {
  const face = el('div', 'face');
  face.style.setProperty('--role', roleColor(row));
  face.style.width = size + 'px';
  face.style.height = size + 'px';
  face.style.fontSize = Math.round(size * 0.42) + 'px';
  const name = row && typeof row.name === 'string' ? row.name : '';
  const initial = () => {
    face.textContent = '';
    face.appendChild(document.createTextNode(Array.from(name)[0] || '?'));
    face.appendChild(el('span', 'badgeSlot'));
  };
  const number = row ? row.avatar : undefined;
  const data = Number.isInteger(number) && number >= 1 && number <= 8 ? TAKE_AVATARS[String(number)] : undefined;
  if (typeof data === 'string' && data) {
    const img = document.createElement('img');
    img.alt = '';
    img.addEventListener('error', initial);
    img.src = 'data:image/png;base64,' + data;
    face.appendChild(img);
    face.appendChild(el('span', 'badgeSlot'));
  } else {
    initial();
  }
  return face;
}

// The faces that show an agent: its cast card's, and the spotlight's while the line is its own.
function facesOf(id) {
  const faces = [];
  const card = S.cards.get(id);
  if (card) faces.push(card.face);
  if (S.spotlightAgent === id) {
    const spot = document.querySelector('#feed .row.d0 .face');
    if (spot) faces.push(spot);
  }
  return faces;
}

function motion(id, name) {
  if (!cast.has(id)) return;
  for (const face of facesOf(id)) {
    face.classList.remove(name);
    void face.offsetWidth;
    face.classList.add(name);
  }
}

function setMood(id, name, on) {
  if (!cast.has(id)) return;
  let moods = S.moods.get(id);
  if (!moods) S.moods.set(id, (moods = new Set()));
  if (on) moods.add(name); else moods.delete(name);
  for (const face of facesOf(id)) face.classList.toggle(name, on);
}

function setBadge(id, name, value) {
  if (!cast.has(id)) return;
  let badges = S.badges.get(id);
  if (!badges) S.badges.set(id, (badges = {}));
  if (value) badges[name] = value; else delete badges[name];
  drawBadges(id);
}

function drawBadges(id) {
  const badges = S.badges.get(id) || {};
  for (const face of facesOf(id)) {
    const slot = face.querySelector('.badgeSlot');
    if (!slot) continue;
    slot.className = 'badgeSlot';
    slot.textContent = '';
    if (badges.human) slot.textContent = '\u{1F64B}';
    else if (badges.question) slot.textContent = '\u2753';
    else if (badges.poke) { slot.textContent = badges.poke; slot.classList.add('poke'); }
  }
}

function expressions(ev) {
  const id = canon(ev.agentId);
  if (!cast.has(id)) return;
  const text = typeof ev.text === 'string' ? ev.text : '';
  if (ev.kind === 'lifecycle') {
    if (text === 'queued') { setMood(id, 'glance', true); setMood(id, 'drum', true); }
    else if (text === 'deliveredToTransport') setMood(id, 'drum', false);
    else if (text === 'failed' || text === 'timedOut') { setMood(id, 'glance', false); setMood(id, 'drum', false); motion(id, 'shake'); }
    else { setMood(id, 'glance', false); setMood(id, 'drum', false); }
  } else if (ev.kind === 'terminal') {
    if (text === 'spawn') { setMood(id, 'slump', false); motion(id, 'wake'); }
    else if (['exit', 'stop', 'spawn-failed', 'retire-timeout'].includes(text)) setMood(id, 'slump', true);
    else if (text === 'interrupt') motion(id, 'shake');
  } else if (ev.kind === 'ladder') {
    const poke = /^follow-up (\d+)\/(\d+)/.exec(text);
    if (poke) { setBadge(id, 'human', null); setBadge(id, 'poke', poke[1] + '/' + poke[2]); motion(id, 'wobble'); }
    else if (/needs a human/i.test(text)) { setBadge(id, 'poke', null); setBadge(id, 'human', true); motion(id, 'wobble'); }
    else if (/^(resolved|retired|superseded|stopped chasing|exhausted record)/.test(text)) { setBadge(id, 'poke', null); setBadge(id, 'human', null); }
  }
}

// ---- Cast panel ----

function buildCast() {
  const box = $('cast');
  box.textContent = '';
  S.cards = new Map();
  const chosen = new Map();
  for (const [id, row] of cast) {
    if (!curCast.has(id)) continue;
    const key = typeof row.recipeId === 'string' && row.recipeId ? 'r:' + row.recipeId
      : typeof row.name === 'string' && row.name ? 'n:' + row.name : 'i:' + id;
    const score = (curRoomId && row.room === curRoomId ? 2 : 0) + (row.online !== false ? 1 : 0);
    const held = chosen.get(key);
    if (!held || score > held.score) chosen.set(key, { id, row, score });
  }
  let rows = [...chosen.values()];
  const online = rows.filter((entry) => entry.row.online !== false);
  if (online.length) rows = online;
  for (const { id, row } of rows) {
    const card = el('div', 'card');
    card.style.setProperty('--role', roleColor(row));
    const face = faceFor(row, 42);
    const text = el('div', 'cardText');
    const name = el('div', 'cardName');
    if (row.coordinator === true) {
      const crown = el('span', 'crown', '\u{1F451} ');
      crown.title = 'coordinator';
      name.appendChild(crown);
    }
    name.appendChild(document.createTextNode(row.name));
    text.appendChild(name);
    text.appendChild(el('div', 'cardMeta', metaLine(row)));
    const status = el('div', 'cardStatus', 'idle');
    text.appendChild(status);
    const count = el('div', 'cardCount', '0');
    card.appendChild(face);
    card.appendChild(text);
    card.appendChild(count);
    box.appendChild(card);
    S.cards.set(id, { card, face, status, count });
  }
  $('castCount').textContent = String(S.cards.size);
}

function drawCards() {
  for (const [id, card] of S.cards) {
    const lit = S.speaking === id;
    card.card.classList.toggle('lit', lit);
    if (lit) card.status.textContent = 'speaking';
    else if (P.working.has(id)) card.status.textContent = 'thinking ' + (clockSecond() - P.working.get(id)) + 's';
    else card.status.textContent = 'idle';
  }
}

function drawThinking() {
  const box = $('typing');
  const present = new Set();
  for (const [id, started] of P.working) {
    if (!cast.has(id)) continue;
    present.add(id);
    let bubble = box.querySelector('[data-agent="' + CSS.escape(id) + '"]');
    if (!bubble) {
      bubble = el('div', 'typingBubble');
      bubble.dataset.agent = id;
      bubble.style.setProperty('--role', roleColor(cast.get(id)));
      bubble.appendChild(el('span', 'typingName', cast.get(id).name));
      bubble.appendChild(el('span', 'timer'));
      const dots = el('span', 'dots');
      for (let i = 0; i < 3; i++) dots.appendChild(el('span'));
      bubble.appendChild(dots);
      box.appendChild(bubble);
    }
    bubble.querySelector('.timer').textContent = (clockSecond() - started) + 's';
  }
  for (const bubble of [...box.children]) {
    if (!present.has(bubble.dataset.agent)) bubble.remove();
  }
  drawCards();
}

// ---- Feed ----

function fillText(node, text, speakerColor) {
  node.textContent = '';
  const mention = /@[A-Za-z0-9_][A-Za-z0-9_.-]*/g;
  let last = 0;
  for (const match of text.matchAll(mention)) {
    if (match.index > last) node.appendChild(document.createTextNode(text.slice(last, match.index)));
    const bold = el('b', null, match[0]);
    bold.style.color = speakerColor;
    node.appendChild(bold);
    last = match.index + match[0].length;
  }
  if (last < text.length) node.appendChild(document.createTextNode(text.slice(last)));
}

function addLine(ev, who) {
  const raw = squeeze(ev.text);
  if (!raw) return;
  const row = rowFor(who);
  const color = roleColor(row);
  const mentions = mentionsOf(ev.detail);
  const typing = $('typing').querySelector('[data-agent="' + CSS.escape(who) + '"]');
  if (typing) typing.remove();
  $('notice').classList.add('hidden');

  const line = el('div', 'row');
  line.style.setProperty('--role', color);
  line.dataset.agent = who;
  line.appendChild(faceFor(row, 44));
  const bubble = el('div', 'bubble');
  const box = el('div', 'txtBox');
  const bar = el('div', 'crawlBar');
  const txt = el('div', 'txt');
  box.appendChild(txt);
  bubble.appendChild(bar);
  bubble.appendChild(box);
  const tldr = who !== HUMAN_ID ? squeeze(ev.tldr) : '';
  if (tldr) {
    const gloss = el('div', 'gloss');
    gloss.appendChild(el('span', 'glossLabel', 'In plain terms'));
    gloss.appendChild(document.createTextNode(tldr));
    bubble.appendChild(gloss);
  }
  const tag = el('div', 'tag', '\u275E ');
  const tagName = el('b', null, row.name);
  tag.appendChild(tagName);
  bubble.appendChild(tag);
  const reacting = mentions.find((id) => cast.has(id));
  if (reacting) bubble.appendChild(el('div', 'chip', '\u{1F440} ' + cast.get(reacting).name));
  line.appendChild(bubble);

  const draw = () => {
    const resolved = resolveText(raw);
    fillText(txt, resolved, color);
    const tone = toneOf(resolved);
    line.classList.remove('failure', 'done', 'question', 'exclamation');
    const old = bubble.querySelector('.stamp');
    if (old) old.remove();
    if (tone) {
      line.classList.add(tone);
      bubble.appendChild(el('div', 'stamp ' + tone, toneStamps[tone]));
    }
    return tone;
  };
  const tone = draw();
  ensureNames(raw, draw);

  const feed = $('feed');
  feed.appendChild(line);
  S.messages += 1;
  if (who !== HUMAN_ID) {
    const count = (S.contributions.get(who) || 0) + 1;
    S.contributions.set(who, count);
    const card = S.cards.get(who);
    if (card) card.count.textContent = String(count);
  }
  S.spotlightAgent = who === HUMAN_ID ? null : who;
  restyleFeed();
  lowerThird(who, mentions);

  // Expressions.
  if (who === HUMAN_ID) {
    for (const id of cast.keys()) { motion(id, 'turn'); setBadge(id, 'question', null); }
  } else {
    setBadge(who, 'question', tone === 'question' ? true : null);
    if (tone === 'done') motion(who, 'nod');
    if (tone === 'failure') motion(who, 'shake');
    motion(who, 'jaw');
    for (const id of new Set(mentions)) {
      if (id !== who && cast.has(id)) setTimeout(() => motion(id, 'perk'), 250);
    }
    // The spotlight's face wears the speaker's lasting moods and badges.
    const moods = S.moods.get(who);
    const spot = line.querySelector('.face');
    if (moods) for (const mood of moods) spot.classList.add(mood);
    drawBadges(who);
  }
  S.lastSpeaker = who;
  drawRail();
}

function restyleFeed() {
  const rows = [...$('feed').querySelectorAll('.row')];
  while (rows.length > 6) rows.shift().remove();
  const count = rows.length;
  rows.forEach((row, i) => {
    const distance = count - 1 - i;
    row.classList.remove('d0', 'd1', 'd2', 'd3');
    row.classList.add('d' + Math.min(distance, 3));
  });
  startCrawl(rows[count - 1]);
}

function lowerThird(who, mentions) {
  const lower = $('lower');
  if (who === HUMAN_ID) { lower.classList.add('hidden'); return; }
  const row = cast.get(who);
  lower.classList.remove('hidden');
  lower.style.setProperty('--role', roleColor(row));
  const faceBox = $('lowerFace');
  faceBox.textContent = '';
  faceBox.appendChild(faceFor(row, 56));
  $('lowerName').textContent = row.name;
  $('lowerMeta').textContent = metaLine(row);
  let answered = mentions.find((id) => id !== who && cast.has(id));
  if (!answered && S.lastSpeaker && S.lastSpeaker !== who) answered = S.lastSpeaker;
  const answer = $('lowerAnswer');
  answer.textContent = '';
  if (answered) {
    answer.appendChild(document.createTextNode('answering '));
    answer.appendChild(el('b', null, nameOf(answered)));
    answer.appendChild(document.createTextNode(' \u00b7 ' + ordinal(S.contributions.get(who) || 0) + ' turn'));
  }
}

// The crawl: a spotlight taller than its box scrolls itself while playing.
function startCrawl(row) {
  if (S.crawl) {
    S.crawl.txt.style.transform = '';
    S.crawl.box.classList.remove('fading');
    S.crawl.bar.style.height = '0';
  }
  S.crawl = null;
  if (!row) return;
  const box = row.querySelector('.txtBox');
  const txt = row.querySelector('.txt');
  const bar = row.querySelector('.crawlBar');
  requestAnimationFrame(() => {
    if (!row.classList.contains('d0') || !row.isConnected) return;
    const overflow = txt.scrollHeight - box.clientHeight;
    if (overflow <= 4) return;
    const words = (txt.textContent.match(/\S+/g) || []).length;
    const duration = Math.max(3000, (words / 220) * 60000 * (overflow / txt.scrollHeight));
    box.classList.add('fading');
    S.crawl = { row, box, txt, bar, overflow, duration, elapsed: 0 };
  });
}

function advanceCrawl(ms) {
  const crawl = S.crawl;
  if (!crawl) return;
  crawl.elapsed += ms;
  const moving = Math.max(0, crawl.elapsed - 1800);
  const progress = Math.min(1, moving / crawl.duration);
  crawl.txt.style.transform = 'translateY(' + (-crawl.overflow * progress) + 'px)';
  crawl.bar.style.height = Math.round(progress * (crawl.box.clientHeight - 4)) + 'px';
  if (progress >= 1) {
    crawl.box.classList.remove('fading');
    S.crawl = null;
  }
}

// ---- Board and produced files ----

function buildTiles() {
  const tiles = $('tiles');
  tiles.textContent = '';
  for (const key of ['ready', 'progress', 'blocked', 'done']) {
    const tile = el('div', 'tile');
    tile.dataset.key = key;
    tile.style.setProperty('--col', columns[key].color);
    tile.appendChild(el('div', 'n', '0'));
    tile.appendChild(el('div', 't', columns[key].title));
    tiles.appendChild(tile);
  }
}

function drawTiles() {
  for (const tile of $('tiles').children) tile.querySelector('.n').textContent = String(S.boardCounts[tile.dataset.key]);
}

let freshCardIds = 0;

function boardMove(ev) {
  const type = (typeof ev.detail === 'string' ? ev.detail : '').split(/\s/)[0];
  const key = columnOf(type);
  if (!key) return;
  const board = ev.board !== null && typeof ev.board === 'object' ? ev.board : {};
  const boardId = typeof board.id === 'string' && board.id ? board.id : null;
  const rawTitle = typeof board.card === 'string' && board.card ? board.card : boardId || squeeze(ev.text);
  const cardId = boardId || rawTitle || 'card-' + (++freshCardIds);
  const was = S.cardColumns.get(cardId);
  if (was && was !== key) S.boardCounts[was] = Math.max(0, S.boardCounts[was] - 1);
  if (was !== key) S.boardCounts[key] += 1;
  S.cardColumns.set(cardId, key);
  drawTiles();
  const tile = $('tiles').querySelector('[data-key="' + key + '"]');
  tile.classList.add('glow');
  clearTimeout(tile.glowTimer);
  tile.glowTimer = setTimeout(() => tile.classList.remove('glow'), 1400);
  const move = ++S.tickerMove;
  const ticker = $('ticker');
  const drawTicker = () => {
    if (S.tickerMove !== move) return;
    ticker.textContent = '';
    const verb = type === 'task.created' || type === 'task.ready' ? 'ADDED ' : 'MOVED ';
    ticker.appendChild(document.createTextNode(verb + '\u201C' + resolveText(rawTitle) + '\u201D \u2192 '));
    const column = el('span', null, columns[key].ticker);
    column.style.color = columns[key].color;
    ticker.appendChild(column);
  };
  drawTicker();
  ensureNames(rawTitle, drawTicker);
  const agent = canon(ev.agentId);
  if (key === 'done') motion(agent, 'nod');
  if (key === 'blocked') motion(agent, 'shake');
}

function produce(ev, who) {
  if (!Array.isArray(ev.attachments)) return;
  for (const file of ev.attachments) {
    if (file === null || typeof file !== 'object' || typeof file.objectId !== 'string' || !file.objectId) continue;
    if (S.seen.has(file.objectId)) continue;
    S.seen.add(file.objectId);
    const row = el('div', 'file');
    const sender = rowFor(who);
    if (who !== HUMAN_ID && cast.has(who)) row.style.setProperty('--role', roleColor(sender));
    const icon = Object.prototype.hasOwnProperty.call(fileIcons, file.kind) ? fileIcons[file.kind] : '\u{1F4CE}';
    row.appendChild(el('span', 'fileIcon', icon));
    const text = el('div', 'fileText');
    text.appendChild(el('span', 'fileName', typeof file.filename === 'string' && file.filename ? file.filename : 'file'));
    text.appendChild(el('span', 'fileBy', (sender && sender.name ? sender.name : 'someone') + ' \u00b7 ' + clockText(clockSecond())));
    row.appendChild(text);
    const list = $('produced');
    list.insertBefore(row, list.firstChild);
    const files = list.querySelectorAll('.file');
    for (let i = 24; i < files.length; i++) files[i].remove();
    $('producedEmpty').classList.add('hidden');
    motion(who, 'toss');
  }
  $('producedCount').textContent = String(S.seen.size);
}

// ---- Rail and header ----

function drawRail() {
  $('railMessages').textContent = String(S.messages);
  $('railShipped').textContent = String(S.seen.size);
  const tasks = $('railTasksItem');
  tasks.classList.toggle('hidden', P.tasks === null);
  if (P.tasks !== null) $('railTasks').textContent = P.tasks.done + ' / ' + P.tasks.total;
  const speaker = $('railSpeaker');
  speaker.textContent = '';
  const row = S.speaking ? cast.get(S.speaking) : null;
  speaker.classList.toggle('muted', !row);
  if (!row) { speaker.textContent = '\u2014'; return; }
  const dot = el('span', 'speakerDot');
  dot.style.background = roleColor(row);
  speaker.appendChild(dot);
  const name = el('span', null, row.name);
  name.style.color = roleColor(row);
  speaker.appendChild(name);
}

function drawKicker() {
  const params = new URLSearchParams(location.search);
  const ep = squeeze(params.get('ep') || '');
  const tag = squeeze(params.get('tag') || '');
  $('kicker').textContent = [ep ? 'Episode ' + ep : '', tag].filter((part) => part).join(' \u00b7 ');
}

// ---- Events ----

function show(ev) {
  if (ev.kind === 'event') {
    const detail = typeof ev.detail === 'string' ? ev.detail : '';
    if (detail.startsWith('agent.message')) {
      const who = canon(ev.agentId);
      if (!cast.has(who)) return;
      produce(ev, who);
      S.speaking = who;
      drawCards();
      addLine(ev, who);
    } else if (detail.startsWith('human.message')) {
      produce(ev, HUMAN_ID);
      S.speaking = null;
      drawCards();
      addLine(ev, HUMAN_ID);
    } else if (detail.split(/\s/)[0].startsWith('task.')) {
      boardMove(ev);
    }
    return;
  }
  expressions(ev);
}

function fire(ev) {
  const who = canon(ev.agentId);
  const text = typeof ev.text === 'string' ? ev.text : '';
  let changed = false;
  if (ev.kind === 'lifecycle' && text === 'inputVerified') {
    if (!P.working.has(who)) { P.working.set(who, clockSecond()); changed = true; }
  } else if (ev.kind === 'event' && typeof ev.detail === 'string' && ev.detail.startsWith('agent.message')) {
    changed = P.working.delete(who);
  } else if (ev.kind === 'terminal' && /^(exit|stop|terminate)/.test(text)) {
    changed = P.working.delete(who);
  }
  if (changed) drawThinking();
  show(ev);
}

function clearShow() {
  for (const row of [...$('feed').querySelectorAll('.row')]) row.remove();
  $('typing').textContent = '';
  $('lower').classList.add('hidden');
  S.messages = 0;
  S.contributions = new Map();
  S.lastSpeaker = null;
  S.speaking = null;
  S.spotlightAgent = null;
  S.boardCounts = { ready: 0, progress: 0, blocked: 0, done: 0 };
  S.cardColumns = new Map();
  S.tickerMove += 1;
  $('ticker').textContent = '';
  S.seen = new Set();
  for (const file of [...$('produced').querySelectorAll('.file')]) file.remove();
  $('producedEmpty').classList.remove('hidden');
  $('producedCount').textContent = '0';
  S.badges = new Map();
  S.moods = new Map();
  S.crawl = null;
  P.working = new Map();
  for (const card of S.cards.values()) {
    card.count.textContent = '0';
    card.status.textContent = 'idle';
    card.card.classList.remove('lit');
    card.face.className = 'face';
    const slot = card.face.querySelector('.badgeSlot');
    if (slot) { slot.className = 'badgeSlot'; slot.textContent = ''; }
  }
  drawTiles();
  drawRail();
}

// ---- Player ----

function notice(text, withDashboardLink) {
  const box = $('notice');
  box.textContent = '';
  box.classList.remove('hidden');
  box.appendChild(el('div', null, text));
  if (withDashboardLink) {
    const more = el('div', 'muted', 'or pick one on the ');
    const link = el('a', null, 'mirror dashboard');
    link.href = '/';
    more.appendChild(link);
    box.appendChild(more);
  }
}

function validCastRow(row) {
  if (row === null || typeof row !== 'object') return false;
  if (typeof row.agentId !== 'string' || typeof row.name !== 'string') return false;
  if (row.colorHex !== undefined && row.colorHex !== null && !(typeof row.colorHex === 'string' && colorPattern.test(row.colorHex))) return false;
  if (row.avatar !== undefined && row.avatar !== null && !(Number.isInteger(row.avatar) && row.avatar >= 1 && row.avatar <= 8)) return false;
  return true;
}

function resetToEmpty(message) {
  pause(false);
  TAKE_NAMES = new Map();
  nameCache.clear();
  TAKE_AVATARS = {};
  cast = new Map();
  curRoomId = null;
  curCast = new Set();
  P.evs = [];
  P.totalMs = 0;
  P.tasks = null;
  buildCast();
  rewind();
  P.st = 'empty';
  $('room').textContent = 'Dizuri';
  notice(message, false);
  showPanel(true);
}

function load(take) {
  if (take === null || typeof take !== 'object' || take.version !== 1 || !Array.isArray(take.cast)
      || !Array.isArray(take.events) || take.room === null || typeof take.room !== 'object' || Array.isArray(take.room)) {
    resetToEmpty('That file is not a take');
    return false;
  }
  pause(false);
  const names = new Map();
  if (take.names !== null && typeof take.names === 'object') {
    for (const [key, value] of Object.entries(take.names)) {
      if (objectKeyPattern.test(key) && typeof value === 'string') names.set(key.toLowerCase(), value);
    }
  }
  TAKE_NAMES = names;
  nameCache.clear();
  const avatars = {};
  if (take.avatars !== null && typeof take.avatars === 'object') {
    for (const [key, value] of Object.entries(take.avatars)) {
      if (/^[1-8]$/.test(key) && typeof value === 'string' && value && base64Pattern.test(value)) avatars[key] = value;
    }
  }
  TAKE_AVATARS = avatars;
  cast = new Map();
  for (const row of take.cast) {
    if (validCastRow(row)) cast.set(canon(row.agentId), row);
  }
  const room = take.room;
  curRoomId = room.kind === 'room' && typeof room.room_id === 'string' ? room.room_id : null;
  const ids = (list) => (Array.isArray(list) && list.length ? list : null);
  const working = ids(room.selected_team) || ids(room.bound_team_members)
    || take.cast.map((row) => (row !== null && typeof row === 'object' ? row.agentId : undefined));
  curCast = new Set(working.map(canon).filter((id) => id));

  let roomName = typeof room.name === 'string' && room.name ? room.name
    : room.kind === 'lobby' ? 'Lobby' : room.kind === 'room' ? 'Room' : 'All rooms';
  if (take.source === 'history') roomName += ' \u00b7 history';
  P.roomName = roomName;
  $('room').textContent = roomName;
  P.tasks = typeof room.tasks_total === 'number' && room.tasks_total > 0
    ? { done: typeof room.tasks_done === 'number' ? room.tasks_done : 0, total: room.tasks_total } : null;

  const settings = take.settings !== null && typeof take.settings === 'object' ? take.settings : {};
  P.maxGapMs = clampGap(Number.isFinite(settings.maxGapMs) ? settings.maxGapMs : 4000);

  const playable = [];
  for (const ev of take.events) {
    if (ev === null || typeof ev !== 'object' || ev.skip || !playedKinds.has(ev.kind)) continue;
    const at = typeof ev.at === 'string' ? Date.parse(ev.at) : NaN;
    if (!Number.isFinite(at)) continue;
    playable.push({ ev, at });
  }
  playable.sort((a, b) => a.at - b.at);
  P.evs = playable;
  P.t0 = playable.length ? playable[0].at : 0;
  P.totalMs = playable.length ? playable[playable.length - 1].at - P.t0 : 0;

  $('gap').value = String(P.maxGapMs);
  $('speed').value = String(P.speed);
  buildCast();
  drawKicker();
  P.st = playable.length ? 'ready' : 'empty';
  rewind();
  $('notice').classList.add('hidden');
  showPanel(true);
  return true;
}

function clampGap(value) {
  return Math.min(60000, Math.max(250, value));
}

function rewind() {
  clearShow();
  P.idx = 0;
  P.vt = 0;
  if (P.st !== 'empty') P.st = 'ready';
  updatePanel();
}

function play() {
  if (!P.evs.length) return;
  if (P.st === 'ended') rewind();
  P.st = 'playing';
  showPanel(false);
  P.lastFrame = performance.now();
  requestFrame();
}

function pause(showIt = true) {
  if (P.st !== 'playing') return;
  P.st = 'paused';
  if (showIt) showPanel(true);
  updatePanel();
}

function stop() {
  if (P.st === 'playing' || P.st === 'paused' || P.st === 'ready') {
    P.st = P.idx >= P.evs.length && P.evs.length ? 'ended' : 'stopped';
  }
  showPanel(true);
  updatePanel();
}

function seek(position) {
  const target = Math.min(P.totalMs, Math.max(0, (P.totalMs * position) / 1000));
  const wasEmpty = !P.evs.length;
  clearShow();
  P.idx = 0;
  P.vt = 0;
  while (P.idx < P.evs.length && P.evs[P.idx].at - P.t0 <= target) {
    P.vt = P.evs[P.idx].at - P.t0;
    fire(P.evs[P.idx].ev);
    P.idx += 1;
  }
  P.vt = target;
  P.st = wasEmpty ? 'empty' : P.idx >= P.evs.length ? 'ended' : 'paused';
  drawThinking();
  updatePanel();
}

function requestFrame() {
  if (P.frameRequested) return;
  P.frameRequested = true;
  requestAnimationFrame(frame);
}

// Real time is read from the page's clock rather than the frame's stamp, so a page whose
// frames come seldom still plays its take at the right pace.
function frame() {
  P.frameRequested = false;
  if (P.st !== 'playing') return;
  const now = performance.now();
  const real = P.lastFrame === null ? 0 : Math.max(0, now - P.lastFrame);
  P.lastFrame = now;
  let dt = real * P.speed;
  while (P.idx < P.evs.length) {
    const due = P.evs[P.idx].at - P.t0;
    if (due - P.vt > P.maxGapMs) P.vt = due - P.maxGapMs;
    if (P.vt + dt >= due) {
      dt -= due - P.vt;
      P.vt = due;
      fire(P.evs[P.idx].ev);
      P.idx += 1;
    } else {
      break;
    }
  }
  P.vt += dt;
  advanceCrawl(real * P.speed);
  drawThinking();
  if (P.idx >= P.evs.length) {
    P.st = 'ended';
    showPanel(true);
    updatePanel();
    return;
  }
  updatePanel();
  requestFrame();
}

function showPanel(visible) {
  $('panel').classList.toggle('hidden', !visible);
}

function updatePanel() {
  $('clock').textContent = clockText(clockSecond());
  $('time').textContent = clockText(clockSecond()) + ' / ' + clockText(Math.floor(P.totalMs / 1000));
  $('progress').textContent = P.idx + ' / ' + P.evs.length;
  $('playButton').textContent = P.st === 'playing' ? '\u23F8' : '\u25B6';
  const scrub = $('scrub');
  if (document.activeElement !== scrub) scrub.value = String(P.totalMs > 0 ? Math.round((P.vt / P.totalMs) * 1000) : 0);
}

function togglePlay() {
  if (P.st === 'playing') pause(); else play();
}

function restart() {
  pause(false);
  rewind();
  showPanel(true);
}

// ---- Loading ----

function loadByName(name) {
  if (typeof name !== 'string' || !takePattern.test(name)) return Promise.resolve(false);
  return fetch('/takes/' + encodeURIComponent(name), { cache: 'no-store' })
    .then((response) => {
      if (response.status !== 200) { resetToEmpty('Take not found'); return false; }
      return response.json().then((take) => load(take));
    })
    .catch(() => { resetToEmpty('Could not load take'); return false; });
}

function exportAndPlay(source) {
  notice(source === 'history' ? 'Composing the room\u2019s history\u2026 this can take a minute' : 'Composing the take\u2026', false);
  return fetch('/export?source=' + source, { cache: 'no-store' })
    .then((response) => response.json())
    .then((reply) => {
      if (reply !== null && typeof reply === 'object' && reply.ok === true && typeof reply.name === 'string' && reply.name) {
        history.replaceState(null, '', '/viewer?take=' + encodeURIComponent(reply.name));
        return loadByName(reply.name).then((loaded) => { if (loaded) play(); return loaded; });
      }
      const error = reply !== null && typeof reply === 'object' && typeof reply.error === 'string' && reply.error ? reply.error : 'unknown';
      notice('Export failed: ' + error, false);
      return false;
    }, () => { notice('Export failed: mirror unreachable', false); return false; });
}

function loadDroppedText(text) {
  let take;
  try { take = JSON.parse(text); } catch (error) { resetToEmpty('That file is not a take'); return false; }
  return load(take);
}

// ---- Input ----

function keysIgnored() {
  const focus = document.activeElement;
  if (!focus) return false;
  const tag = focus.tagName;
  if (tag === 'TEXTAREA' || tag === 'SELECT') return true;
  return tag === 'INPUT' && focus.id !== 'scrub';
}

document.addEventListener('keydown', (event) => {
  if (keysIgnored()) return;
  if (event.code === 'Space' || event.key === ' ') { event.preventDefault(); togglePlay(); }
  else if (event.key === 'Escape') { event.preventDefault(); stop(); }
  else if (event.key === 'c' || event.key === 'C') { showPanel($('panel').classList.contains('hidden')); }
  else if (event.key === 'Home') { event.preventDefault(); restart(); }
});

for (const button of [$('playButton'), $('restartButton')]) {
  button.addEventListener('click', () => {
    if (button.id === 'playButton') togglePlay(); else restart();
    button.blur();
  });
}
$('scrub').addEventListener('input', () => seek(Number($('scrub').value)));
$('speed').addEventListener('change', () => {
  const speed = Number($('speed').value);
  if (speed === 1 || speed === 2 || speed === 4) P.speed = speed;
});
$('gap').addEventListener('change', () => {
  const gap = Number($('gap').value);
  if (Number.isFinite(gap)) P.maxGapMs = clampGap(gap);
  $('gap').value = String(P.maxGapMs);
});

document.addEventListener('dragover', (event) => event.preventDefault());
document.addEventListener('dragenter', (event) => event.preventDefault());
document.addEventListener('drop', (event) => {
  event.preventDefault();
  const files = event.dataTransfer ? event.dataTransfer.files : null;
  if (!files || !files.length) return;
  files[0].text().then(loadDroppedText, () => resetToEmpty('That file is not a take'));
});

// ---- Start-up ----

(function start() {
  buildTiles();
  drawKicker();
  drawRail();
  updatePanel();
  const params = new URLSearchParams(location.search);
  const take = params.get('take');
  const exported = params.get('export');
  if (take !== null) {
    loadByName(take);
    if (!takePattern.test(take)) notice('Drop a take here to play it', true);
  } else if (exported === 'history' || exported === 'mirror') {
    exportAndPlay(exported);
  } else {
    notice('Drop a take here to play it', true);
  }
  showPanel(true);
})();
