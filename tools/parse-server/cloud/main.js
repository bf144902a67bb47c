// Server-side rules of Pandora Arena's Parse Server (its "cloud" setting points here).
//
// Event bosses are shared by every signed-in player, whose clients take hit points off
// them. Class permissions let players update "eventboss" objects at all; this keeps them to
// lowering "hp" (to 0 at the least) and nothing else. Operators (the master key, arena-ctl)
// are not limited.

Parse.Cloud.beforeSave('eventboss', (request) => {
  if (request.master) return;
  const boss = request.object;
  const before = request.original;
  if (!before) {
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN, 'only operators create event bosses');
  }
  for (const key of boss.dirtyKeys()) {
    if (key !== 'hp') {
      throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN,
                            'players may only lower "hp" of class eventboss');
    }
  }
  const hp = boss.get('hp');
  if (typeof hp !== 'number' || !Number.isInteger(hp) || hp > before.get('hp')) {
    throw new Parse.Error(Parse.Error.OPERATION_FORBIDDEN,
                          'players may only lower "hp" of class eventboss');
  }
  // A decrement past the last hit points leaves the boss at 0, never below.
  if (hp < 0) boss.set('hp', 0);
});
