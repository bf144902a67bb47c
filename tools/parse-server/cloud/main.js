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

Parse.Cloud.beforeSave('player', async (request) => {
  if (request.master) return;
  const player = request.object;
  await checkOwnerName(request, 'player');
  checkRange(player, 'level', 1, 1000, 'player');
  checkRange(player, 'exp', 0, 2147483647, 'player');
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
