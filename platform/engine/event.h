#pragma once

// Multicast handlers: called in the order added; a handler is removed by the token its Add
// returned, or by the same object and method it was added with.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/object.h"

namespace pa {

template <class... Args>
class Event {
 public:
  using Handler = std::function<void(Args...)>;
  using Token = std::uint64_t;

  Token Add(Handler handler) {
    Entry e;
    e.token = ++lastToken_;
    e.handler = std::move(handler);
    entries_.push_back(std::move(e));
    return lastToken_;
  }

  // A handler bound to an object's method. When the object is an engine object and has been
  // destroyed, the handler is skipped.
  template <class T>
  Token Add(T* target, void (T::*method)(Args...)) {
    Entry e;
    e.token = ++lastToken_;
    e.target = target;
    StoreMethod(e, method);
    if constexpr (std::is_base_of_v<Object, T>) {
      Handle<T> alive(target);
      e.handler = [alive, method](Args... args) {
        if (T* t = alive.get()) (t->*method)(std::forward<Args>(args)...);
      };
    } else {
      e.handler = [target, method](Args... args) {
        (target->*method)(std::forward<Args>(args)...);
      };
    }
    entries_.push_back(std::move(e));
    return lastToken_;
  }

  bool Remove(Token token) {
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->token == token && it->handler) return Drop(*it);
    return false;
  }

  // Takes off the most recently added equal handler.
  template <class T>
  bool Remove(T* target, void (T::*method)(Args...)) {
    Entry probe;
    StoreMethod(probe, method);
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
      if (it->handler && it->target == static_cast<const void*>(target) && it->bound &&
          it->method == probe.method)
        return Drop(*it);
    return false;
  }

  // Handlers added while raising wait for the next raise; removed ones are not called.
  void Invoke(Args... args) {
    ++depth_;
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) {
      if (!entries_[i].handler) continue;
      Handler h = entries_[i].handler;  // survives its own removal during the call
      h(args...);
    }
    if (--depth_ == 0 && dirty_) Compact();
  }
  void operator()(Args... args) { Invoke(std::forward<Args>(args)...); }

  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& e : entries_)
      n += e.handler ? 1 : 0;
    return n;
  }
  bool empty() const { return size() == 0; }
  void Clear() {
    for (auto& e : entries_)
      e.handler = nullptr;
    dirty_ = true;
    if (depth_ == 0) Compact();
  }

 private:
  struct Dummy {
    void F();
  };
  using MethodBytes = std::array<unsigned char, sizeof(void (Dummy::*)())>;
  struct Entry {
    Token token = 0;
    Handler handler;
    const void* target = nullptr;
    bool bound = false;
    MethodBytes method{};
  };

  template <class M>
  static void StoreMethod(Entry& e, M method) {
    static_assert(sizeof(M) <= sizeof(MethodBytes), "unsupported member pointer");
    e.bound = true;
    std::memcpy(e.method.data(), &method, sizeof(M));
  }
  bool Drop(Entry& e) {
    e.handler = nullptr;
    dirty_ = true;
    if (depth_ == 0) Compact();
    return true;
  }
  void Compact() {
    std::erase_if(entries_, [](const Entry& e) { return !e.handler; });
    dirty_ = false;
  }

  std::vector<Entry> entries_;
  Token lastToken_ = 0;
  int depth_ = 0;
  bool dirty_ = false;
};

}  // namespace pa
