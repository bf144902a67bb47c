/*
 * Turns room messages into datagrams and back. Encode writes a version byte, a type byte and then
 * the fields through Writer; Decode checks the version, lets ReadBody pull the same fields in the
 * same order through Reader, and accepts the result only if no read failed and no byte is left.
 * Reader remembers its first error and yields zero values from then on, so the field code needs no
 * checks of its own. Writer cuts long strings, value lists and parameter lists to the limits,
 * while Reader refuses anything above them. A sync batch can also be built piece by piece with
 * BeginSyncBatch and EncodeSyncEntry.
 */
#include "services/room/protocol.h"

#include <bit>
#include <cstring>
#include <type_traits>

namespace pa::room {
namespace {

// Raw copies numbers in memory order without swapping bytes, so a big-endian build would write
// every multi-byte field reversed.
static_assert(std::endian::native == std::endian::little, "the wire is little-endian");

// These numbers travel on the wire, so changing one changes the format. Zero stays unused: a
// failed U8 read returns it, and Reader::Value must not take that for a tag.
enum class ValueTag : std::uint8_t {
  Bool = 1,
  Byte = 2,
  Short = 3,
  Int = 4,
  Float = 5,
  String = 6,
  Vector2 = 7,
  Vector3 = 8,
};

// Appends to the caller's vector, which it holds by reference; the vector must outlive the writer,
// and what it already contains is kept.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}

  // Copies the value's bytes to the end with no padding or alignment: 258 as an I32 becomes 02 01
  // 00 00.
  template <typename T>
  void Raw(T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    const auto at = out_.size();
    out_.resize(at + sizeof(T));
    std::memcpy(out_.data() + at, &value, sizeof(T));
  }
  void U8(std::uint8_t v) { out_.push_back(v); }
  void Bool(bool v) { out_.push_back(v ? 1 : 0); }
  void U16(std::uint16_t v) { Raw(v); }
  void I16(std::int16_t v) { Raw(v); }
  void I32(std::int32_t v) { Raw(v); }
  void F32(float v) { Raw(v); }
  // Callers keep strings within kMaxString; longer ones are cut rather than sent broken.
  void Str(const std::string& s) {
    // The length goes out as 16 bits in front of the bytes, with no terminator: "hi" becomes 02 00
    // 68 69. The cut counts bytes, not characters.
    const auto n = static_cast<std::uint16_t>(s.size() < kMaxString ? s.size() : kMaxString);
    U16(n);
    out_.insert(out_.end(), s.begin(), s.begin() + n);
  }
  void Vec2(const NetVector2& v) {
    F32(v.x);
    F32(v.y);
  }
  void Vec3(const NetVector3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
  }
  void Quat(const NetQuaternion& q) {
    F32(q.x);
    F32(q.y);
    F32(q.z);
    F32(q.w);
  }
  // Writes a tag and then the payload, since the receiver cannot know the type otherwise. An int 5
  // takes five bytes: 04 05 00 00 00.
  void Value(const RoomValue& value) {
    std::visit(
        [this](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, bool>) {
            U8(static_cast<std::uint8_t>(ValueTag::Bool));
            Bool(v);
          } else if constexpr (std::is_same_v<T, std::uint8_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Byte));
            U8(v);
          } else if constexpr (std::is_same_v<T, std::int16_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Short));
            I16(v);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            U8(static_cast<std::uint8_t>(ValueTag::Int));
            I32(v);
          } else if constexpr (std::is_same_v<T, float>) {
            U8(static_cast<std::uint8_t>(ValueTag::Float));
            F32(v);
          } else if constexpr (std::is_same_v<T, std::string>) {
            U8(static_cast<std::uint8_t>(ValueTag::String));
            Str(v);
          } else if constexpr (std::is_same_v<T, NetVector2>) {
            U8(static_cast<std::uint8_t>(ValueTag::Vector2));
            Vec2(v);
          } else {
            // Whatever is left is treated as a NetVector3, so a new RoomValue alternative needs a
            // branch above, a tag of its own and a case in Reader::Value.
            U8(static_cast<std::uint8_t>(ValueTag::Vector3));
            Vec3(v);
          }
        },
        value);
  }
  void Values(const RoomValues& values) {
    // The count must match what the loop writes, so both use the cut size; values past the limit
    // are left out. It has to fit the single count byte.
    const auto n = values.size() < kMaxValues ? values.size() : kMaxValues;
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i)
      Value(values[i]);
  }
  void Player(const WirePlayer& p) {
    I32(p.actor);
    Str(p.name);
    Str(p.userId);
  }
  void State(const SyncState& s) {
    Vec3(s.position);
    Vec3(s.scale);
    // With no parameters a state takes 25 bytes: two vectors of 12 and this count. The smallest
    // entry size in ReadBody's SyncBatch case rests on that.
    const auto n = s.parameters.size() < kMaxParameters ? s.parameters.size() : kMaxParameters;
    U8(static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      Str(s.parameters[i].first);
      I32(s.parameters[i].second);
    }
  }
  void Object(const NetObject& o) {
    I32(o.viewId);
    I32(o.owner);
    I32(o.creator);
    Str(o.path);
    Vec3(o.position);
    Quat(o.rotation);
    U8(o.group);
    // The flag tells the reader whether a state follows; without one the object ends here.
    Bool(o.state.has_value());
    if (o.state) State(*o.state);
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Reads fields in sequence from bytes it does not own. at_ never passes the end, so size minus at_
// cannot wrap. After a failure at_ stands still and reads give zeros, empty strings or empty
// lists, which is harmless because Decode throws the message away.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  DecodeError error() const { return error_; }
  bool ok() const { return error_ == DecodeError::None; }
  bool AtEnd() const { return at_ == bytes_.size(); }

  // The first error wins, so the cause is reported and not the failures that follow from it.
  void Fail(DecodeError e) {
    if (error_ == DecodeError::None) error_ = e;
  }

  template <typename T>
  T Raw() {
    T value{};
    if (!ok()) return value;
    // Compared against the bytes left rather than by adding to at_; a partly available number is
    // not consumed.
    if (bytes_.size() - at_ < sizeof(T)) {
      Fail(DecodeError::Truncated);
      return value;
    }
    // memcpy because a field may start at any offset, where a direct typed read could be
    // misaligned.
    std::memcpy(&value, bytes_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }
  std::uint8_t U8() { return Raw<std::uint8_t>(); }
  bool Bool() {
    const auto v = U8();
    // Only 0 and 1 are accepted, the two bytes Writer::Bool produces.
    if (v > 1) Fail(DecodeError::BadValue);
    return v == 1;
  }
  std::uint16_t U16() { return Raw<std::uint16_t>(); }
  std::int16_t I16() { return Raw<std::int16_t>(); }
  std::int32_t I32() { return Raw<std::int32_t>(); }
  float F32() { return Raw<float>(); }
  std::string Str() {
    const auto n = U16();
    if (!ok()) return {};
    // The limit is tested before the remaining size, so an oversized length is reported as TooLong
    // even when the datagram is also too short for it.
    if (n > kMaxString) {
      Fail(DecodeError::TooLong);
      return {};
    }
    if (bytes_.size() - at_ < n) {
      Fail(DecodeError::Truncated);
      return {};
    }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + at_), n);
    at_ += n;
    return s;
  }
  NetVector2 Vec2() {
    NetVector2 v;
    v.x = F32();
    v.y = F32();
    return v;
  }
  NetVector3 Vec3() {
    NetVector3 v;
    v.x = F32();
    v.y = F32();
    v.z = F32();
    return v;
  }
  NetQuaternion Quat() {
    NetQuaternion q;
    q.x = F32();
    q.y = F32();
    q.z = F32();
    q.w = F32();
    return q;
  }
  RoomValue Value() {
    switch (static_cast<ValueTag>(U8())) {
      case ValueTag::Bool:
        return Bool();
      case ValueTag::Byte:
        return U8();
      case ValueTag::Short:
        return I16();
      case ValueTag::Int:
        return I32();
      case ValueTag::Float:
        return F32();
      case ValueTag::String:
        return Str();
      case ValueTag::Vector2:
        return Vec2();
      case ValueTag::Vector3:
        return Vec3();
    }
    // Reached for an unknown tag, and also after a failed tag read, whose 0 matches no case.
    // Passing error_ again keeps the earlier cause, such as Truncated; a tag of 9 gives BadValue.
    // The returned false is only a filler.
    Fail(ok() ? DecodeError::BadValue : error_);
    return false;
  }
  RoomValues Values() {
    const auto n = U8();
    RoomValues values;
    // Failing here also keeps the loop from starting, as it runs only while ok() holds.
    if (n > kMaxValues) Fail(DecodeError::TooLong);
    for (std::size_t i = 0; i < n && ok(); ++i)
      values.push_back(Value());
    return values;
  }
  WirePlayer Player() {
    WirePlayer p;
    p.actor = I32();
    p.name = Str();
    p.userId = Str();
    return p;
  }
  SyncState State() {
    SyncState s;
    s.position = Vec3();
    s.scale = Vec3();
    const auto n = U8();
    if (n > kMaxParameters) Fail(DecodeError::TooLong);
    for (std::size_t i = 0; i < n && ok(); ++i) {
      // Name and value are read in separate statements because the arguments of one call may be
      // evaluated in any order, which could swap them on the wire.
      auto name = Str();
      const auto value = I32();
      s.parameters.emplace_back(std::move(name), value);
    }
    return s;
  }
  NetObject Object() {
    NetObject o;
    o.viewId = I32();
    o.owner = I32();
    o.creator = I32();
    o.path = Str();
    o.position = Vec3();
    o.rotation = Quat();
    o.group = U8();
    if (Bool()) o.state = State();
    return o;
  }
  // A list length that cannot fit in what is left is refused before anything is reserved.
  std::size_t Count(std::size_t minEntryBytes) {
    const auto n = U16();
    if (n > kMaxListEntries) Fail(DecodeError::TooLong);
    // For example, 100 entries of at least 33 bytes need 3,300 bytes; with 500 left the list is
    // refused without reading an entry.
    if (ok() && static_cast<std::size_t>(n) * minEntryBytes > bytes_.size() - at_)
      Fail(DecodeError::Truncated);
    // After any error the count is 0, so the caller's loop is skipped.
    return ok() ? n : 0;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  DecodeError error_ = DecodeError::None;
};

// Maps each message struct to its type byte at compile time. The general template has no body, so
// encoding a struct without a line below does not build. A new message also needs a Body overload
// and a case in ReadBody.
template <typename T>
constexpr MessageType TypeOf();
#define PA_ROOM_TYPE(Struct, Type)         \
  template <>                              \
  constexpr MessageType TypeOf<Struct>() { \
    return MessageType::Type;              \
  }
PA_ROOM_TYPE(HelloMsg, Hello)
PA_ROOM_TYPE(JoinOrCreateMsg, JoinOrCreate)
PA_ROOM_TYPE(LeaveMsg, Leave)
PA_ROOM_TYPE(InstantiateMsg, Instantiate)
PA_ROOM_TYPE(DestroyMsg, Destroy)
PA_ROOM_TYPE(RpcMsg, Rpc)
PA_ROOM_TYPE(EventMsg, Event)
PA_ROOM_TYPE(SyncMsg, Sync)
PA_ROOM_TYPE(WelcomeMsg, Welcome)
PA_ROOM_TYPE(LobbyJoinedMsg, LobbyJoined)
PA_ROOM_TYPE(JoinedMsg, Joined)
PA_ROOM_TYPE(JoinFailedMsg, JoinFailed)
PA_ROOM_TYPE(LeftMsg, Left)
PA_ROOM_TYPE(PlayerEnteredMsg, PlayerEntered)
PA_ROOM_TYPE(PlayerLeftMsg, PlayerLeft)
PA_ROOM_TYPE(MasterSwitchedMsg, MasterSwitched)
PA_ROOM_TYPE(InstantiatedMsg, Instantiated)
PA_ROOM_TYPE(DestroyedMsg, Destroyed)
PA_ROOM_TYPE(RpcRelayMsg, RpcRelay)
PA_ROOM_TYPE(EventRelayMsg, EventRelay)
PA_ROOM_TYPE(SyncBatchMsg, SyncBatch)
PA_ROOM_TYPE(RefusedMsg, Refused)
#undef PA_ROOM_TYPE

void Body(Writer& w, const HelloMsg& m) {
  w.Str(m.gameVersion);
  w.Str(m.playerName);
}
void Body(Writer& w, const JoinOrCreateMsg& m) {
  w.Str(m.room);
  w.U8(m.maxPlayers);
  w.Bool(m.publishUserId);
}
void Body(Writer&, const LeaveMsg&) {}
void Body(Writer& w, const InstantiateMsg& m) {
  w.I32(m.viewId);
  w.Str(m.path);
  w.Vec3(m.position);
  w.Quat(m.rotation);
  w.U8(m.group);
  w.Bool(m.roomObject);
}
void Body(Writer& w, const DestroyMsg& m) {
  w.I32(m.viewId);
}
void Body(Writer& w, const RpcMsg& m) {
  w.I32(m.viewId);
  w.Str(m.method);
  w.U8(m.target);
  w.I32(m.actor);
  w.Values(m.args);
}
void Body(Writer& w, const EventMsg& m) {
  w.U8(m.code);
  w.Values(m.content);
}
void Body(Writer& w, const SyncMsg& m) {
  w.I32(m.viewId);
  w.State(m.state);
}
void Body(Writer& w, const WelcomeMsg& m) {
  w.Str(m.userId);
}
void Body(Writer&, const LobbyJoinedMsg&) {}
void Body(Writer& w, const JoinedMsg& m) {
  w.Str(m.room);
  w.U8(m.maxPlayers);
  w.I32(m.actor);
  w.I32(m.master);
  // The list is not cut here as Values cuts its own; Decode refuses a count above kMaxListEntries.
  w.U16(static_cast<std::uint16_t>(m.players.size()));
  for (const auto& p : m.players)
    w.Player(p);
}
void Body(Writer& w, const JoinFailedMsg& m) {
  w.U8(m.code);
  w.Str(m.message);
}
void Body(Writer&, const LeftMsg&) {}
void Body(Writer& w, const PlayerEnteredMsg& m) {
  w.Player(m.player);
}
void Body(Writer& w, const PlayerLeftMsg& m) {
  w.I32(m.actor);
}
void Body(Writer& w, const MasterSwitchedMsg& m) {
  w.I32(m.actor);
}
void Body(Writer& w, const InstantiatedMsg& m) {
  w.Object(m.object);
}
void Body(Writer& w, const DestroyedMsg& m) {
  w.I32(m.viewId);
}
void Body(Writer& w, const RpcRelayMsg& m) {
  w.I32(m.sender);
  w.I32(m.viewId);
  w.Str(m.method);
  w.Values(m.args);
}
void Body(Writer& w, const EventRelayMsg& m) {
  w.I32(m.sender);
  w.U8(m.code);
  w.Values(m.content);
}
// Shared by whole batches and EncodeSyncEntry, so both give the same bytes for an entry.
void Entry(Writer& w, const SyncEntry& e) {
  w.I32(e.sender);
  w.I32(e.viewId);
  w.State(e.state);
}
void Body(Writer& w, const SyncBatchMsg& m) {
  w.U16(static_cast<std::uint16_t>(m.entries.size()));
  for (const auto& e : m.entries)
    Entry(w, e);
}
void Body(Writer& w, const RefusedMsg& m) {
  w.Str(m.reason);
}

// Each case must read the fields in the order and widths its Body wrote them; a mismatch shifts
// everything after it. The result may be half filled after an error, so callers check the reader
// before using it.
Message ReadBody(Reader& r, MessageType type) {
  switch (type) {
    case MessageType::Hello: {
      HelloMsg m;
      m.gameVersion = r.Str();
      m.playerName = r.Str();
      return m;
    }
    case MessageType::JoinOrCreate: {
      JoinOrCreateMsg m;
      m.room = r.Str();
      m.maxPlayers = r.U8();
      m.publishUserId = r.Bool();
      return m;
    }
    case MessageType::Leave:
      return LeaveMsg{};
    case MessageType::Instantiate: {
      InstantiateMsg m;
      m.viewId = r.I32();
      m.path = r.Str();
      m.position = r.Vec3();
      m.rotation = r.Quat();
      m.group = r.U8();
      m.roomObject = r.Bool();
      return m;
    }
    case MessageType::Destroy:
      return DestroyMsg{r.I32()};
    case MessageType::Rpc: {
      RpcMsg m;
      m.viewId = r.I32();
      m.method = r.Str();
      m.target = r.U8();
      m.actor = r.I32();
      // Targets run up to kTargetActor. A higher one is refused here, so the code that handles the
      // call does not meet it.
      if (m.target > kTargetActor) r.Fail(DecodeError::BadValue);
      m.args = r.Values();
      return m;
    }
    case MessageType::Event: {
      EventMsg m;
      m.code = r.U8();
      m.content = r.Values();
      return m;
    }
    case MessageType::Sync: {
      SyncMsg m;
      m.viewId = r.I32();
      m.state = r.State();
      return m;
    }
    case MessageType::Welcome:
      return WelcomeMsg{r.Str()};
    case MessageType::LobbyJoined:
      return LobbyJoinedMsg{};
    case MessageType::Joined: {
      JoinedMsg m;
      m.room = r.Str();
      m.maxPlayers = r.U8();
      m.actor = r.I32();
      m.master = r.I32();
      // The smallest player is 8 bytes: a 4-byte actor and two empty strings of 2 bytes each.
      const auto n = r.Count(8);
      for (std::size_t i = 0; i < n && r.ok(); ++i)
        m.players.push_back(r.Player());
      return m;
    }
    case MessageType::JoinFailed: {
      JoinFailedMsg m;
      m.code = r.U8();
      m.message = r.Str();
      return m;
    }
    case MessageType::Left:
      return LeftMsg{};
    case MessageType::PlayerEntered:
      return PlayerEnteredMsg{r.Player()};
    case MessageType::PlayerLeft:
      return PlayerLeftMsg{r.I32()};
    case MessageType::MasterSwitched:
      return MasterSwitchedMsg{r.I32()};
    case MessageType::Instantiated:
      return InstantiatedMsg{r.Object()};
    case MessageType::Destroyed:
      return DestroyedMsg{r.I32()};
    case MessageType::RpcRelay: {
      RpcRelayMsg m;
      m.sender = r.I32();
      m.viewId = r.I32();
      m.method = r.Str();
      m.args = r.Values();
      return m;
    }
    case MessageType::EventRelay: {
      EventRelayMsg m;
      m.sender = r.I32();
      m.code = r.U8();
      m.content = r.Values();
      return m;
    }
    case MessageType::SyncBatch: {
      SyncBatchMsg m;
      // The smallest entry is 33 bytes: sender 4, view id 4, position 12, scale 12 and a parameter
      // count of 1.
      const auto n = r.Count(33);
      for (std::size_t i = 0; i < n && r.ok(); ++i) {
        SyncEntry e;
        e.sender = r.I32();
        e.viewId = r.I32();
        e.state = r.State();
        m.entries.push_back(std::move(e));
      }
      return m;
    }
    case MessageType::Refused:
      return RefusedMsg{r.Str()};
  }
  // There is no default case: a type byte outside the enum leaves the switch and ends here. The
  // LeaveMsg only satisfies the return type, since Decode sees the error and drops it.
  r.Fail(DecodeError::UnknownType);
  return LeaveMsg{};
}

}  // namespace

// Appends without clearing, so a caller reusing a buffer empties it first; otherwise the new
// message lands behind the old one and the two do not decode as one datagram.
void Encode(const Message& message, std::vector<std::uint8_t>& out) {
  Writer w(out);
  std::visit(
      [&w](const auto& m) {
        w.U8(kProtocolVersion);
        w.U8(static_cast<std::uint8_t>(TypeOf<std::decay_t<decltype(m)>>()));
        Body(w, m);
      },
      message);
}

std::vector<std::uint8_t> Encode(const Message& message) {
  std::vector<std::uint8_t> out;
  Encode(message, out);
  return out;
}

// Writes no header, so the bytes can be encoded once and copied into several batches.
void EncodeSyncEntry(const SyncEntry& entry, std::vector<std::uint8_t>& out) {
  Writer w(out);
  Entry(w, entry);
}

// Writes the four bytes that open a batch. The caller then appends exactly count entries: with one
// too few Decode runs out of bytes, with one too many it reports TrailingBytes.
void BeginSyncBatch(std::uint16_t count, std::vector<std::uint8_t>& out) {
  Writer w(out);
  w.U8(kProtocolVersion);
  w.U8(static_cast<std::uint8_t>(MessageType::SyncBatch));
  w.U16(count);
}

const char* DecodeErrorName(DecodeError error) {
  switch (error) {
    case DecodeError::None:
      return "none";
    case DecodeError::Empty:
      return "empty datagram";
    case DecodeError::WrongVersion:
      return "wrong protocol version";
    case DecodeError::UnknownType:
      return "unknown message type";
    case DecodeError::Truncated:
      return "truncated";
    case DecodeError::TooLong:
      return "length over the limit";
    case DecodeError::BadValue:
      return "bad value";
    case DecodeError::TrailingBytes:
      return "trailing bytes";
  }
  // Only a value outside the enum gets here.
  return "unknown";
}

Decoded Decode(std::span<const std::uint8_t> bytes) {
  // The header needs two bytes, so a datagram of a single byte is reported as Empty too.
  if (bytes.size() < 2) return {std::nullopt, DecodeError::Empty};
  // Checked before the type, because another version may number its types or lay out its fields
  // differently.
  if (bytes[0] != kProtocolVersion) return {std::nullopt, DecodeError::WrongVersion};
  Reader r(bytes.subspan(2));
  auto message = ReadBody(r, static_cast<MessageType>(bytes[1]));
  // A message must fill its datagram exactly: a Leave is two bytes, and a third makes it invalid.
  // This catches a sender whose layout has extra fields at the end.
  if (r.ok() && !r.AtEnd()) r.Fail(DecodeError::TrailingBytes);
  if (!r.ok()) return {std::nullopt, r.error()};
  return {std::move(message), DecodeError::None};
}

}  // namespace pa::room
