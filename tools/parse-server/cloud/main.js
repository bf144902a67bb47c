// Server-side rules of Pandora Arena's Parse Server (its "cloud" setting points here). They
// hold every player's client to what the game itself writes; operators (the master key,
// arena-ctl) are not limited. The embedded backend keeps the same rules
// (services/cloud/save_rules.cpp).

const forbidden = (message) => new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, message);
const invalid = (message) => new Parse.Error(Parse.Error.VALIDATION_ERROR, message);

// Records found by their owner's user name: a player writes only their own name into them,
// and owns one record of the class.
async function checkOwnerName(request, className) {
  const record = request.object;
  const user = request.user;
  const own = user && record.get('userName') === user.getUsername() && user.getUsername() !== '';
  if (!request.original) {
    if (!own) {
      throw forbidden(`"userName" of class ${className} must be the signed-in player's own user name`);
    }
    const others = await new Parse.Query(className)
      .equalTo('userName', user.getUsername())
      .first({ useMasterKey: true });
    if (others) throw forbidden(`this account already has its object of class ${className}`);
  } else if (record.get('userName') !== request.original.get('userName') && !own) {
    throw forbidden(`"userName" of class ${className} must be the signed-in player's own user name`);
  }
}

// Whole numbers in the game's own range. (dirty() holds every key of a new object, set or
// not; dirtyKeys() only those written.)
function checkRange(record, key, min, max, className) {
  if (!record.dirtyKeys().includes(key)) return;
  const value = record.get(key);
  if (typeof value !== 'number' || !Number.isInteger(value) || value < min || value > max) {
    throw invalid(`"${key}" of class ${className} must be a whole number from ${min} to ${max}`);
  }
}

// The game's name rule: blanks at either end do not count, 1 to `limit` characters are left,
// none of them a control or an invisible format character (services/cloud/save_rules.cpp and
// platform/display_name.h hold the same).
const blank = (c) => c === 0x20 || c === 0x09 || c === 0xa0 || c === 0x3000;
const controlOrFormat = (c) =>
  c < 0x20 || (c >= 0x7f && c <= 0x9f) || c === 0xad || (c >= 0x200b && c <= 0x200f) ||
  (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || (c >= 0xfe00 && c <= 0xfe0f) ||
  c === 0xfeff || (c >= 0xfff9 && c <= 0xfffb) || (c >= 0xe0000 && c <= 0xe01ef) ||
  (c >= 0xd800 && c <= 0xdfff);

function checkName(record, key, limit, className) {
  if (!record.dirtyKeys().includes(key)) return;
  const value = record.get(key);
  const refused = invalid(
    `"${key}" of class ${className} must be 1 to ${limit} characters, none of them a control or invisible one`);
  // Counted by code points, as the game counts them; a lone surrogate is no character.
  if (typeof value !== 'string' || value.length > 4 * limit + 1024) throw refused;
  const codes = Array.from(value, (ch) => ch.codePointAt(0));
  let from = 0;
  let to = codes.length;
  while (from < to && blank(codes[from])) ++from;
  while (to > from && blank(codes[to - 1])) --to;
  if (from === to || to - from > limit || codes.slice(from, to).some(controlOrFormat)) throw refused;
}

Parse.Cloud.beforeSave('player', async (request) => {
  if (request.master) return;
  const player = request.object;
  await checkOwnerName(request, 'player');
  checkRange(player, 'level', 1, 1000, 'player');
  checkRange(player, 'exp', 0, 2147483647, 'player');
  checkName(player, 'playerName', 10, 'player');
  // Every slot holds an item of the player's own.
  for (let slot = 0; slot < 7; ++slot) {
    const key = `item${slot}`;
    if (!player.dirtyKeys().includes(key) || player.get(key) === undefined) continue;
    const item = await new Parse.Query('item').get(player.get(key).id, { useMasterKey: true })
      .catch(() => undefined);
    const acl = item && item.getACL();
    const writable = item && (!acl || acl.getPublicWriteAccess() || acl.getWriteAccess(request.user));
    if (!writable) throw forbidden(`"${key}" of class player must point to the player's own object`);
  }
});

// What the catalogue and the item menu can make of an item (platform/record_limits.h); option1
// is reserved and always 0.
Parse.Cloud.beforeSave('item', (request) => {
  if (request.master) return;
  const item = request.object;
  checkRange(item, 'item_id', 0, 999, 'item');
  checkRange(item, 'exp', 0, 9999, 'item');
  checkRange(item, 'option0', 0, 100, 'item');
  checkRange(item, 'option1', 0, 0, 'item');
});

// One Zonbi record per account, found by its owner's user name, as the player record is.
Parse.Cloud.beforeSave('zonbi', async (request) => {
  if (request.master) return;
  const zonbi = request.object;
  await checkOwnerName(request, 'zonbi');
  checkRange(zonbi, 'stage', 0, 10000, 'zonbi');
  checkRange(zonbi, 'point', 0, 100000000, 'zonbi');
});

// Event bosses are shared by every signed-in player, whose clients take hit points off them.
// Class permissions let players update "eventboss" objects at all; this keeps them to lowering
// "hp" and nothing else, and nobody stores it below 0.
Parse.Cloud.beforeSave('eventboss', (request) => {
  const boss = request.object;
  // An increment or a set past 0 stores 0: the shared boss is defeated, not in debt.
  if (typeof boss.get('hp') === 'number' && boss.get('hp') < 0) boss.set('hp', 0);
  if (request.master) return;
  const before = request.original;
  if (!before) throw forbidden('only operators create event bosses');
  for (const key of boss.dirtyKeys()) {
    if (key !== 'hp') throw forbidden('players may only lower "hp" of class eventboss');
  }
  const hp = boss.get('hp');
  if (typeof hp !== 'number' || !Number.isInteger(hp) || hp > before.get('hp')) {
    throw forbidden('players may only lower "hp" of class eventboss');
  }
});
