#pragma once

// Headless runs keep a virtual clock that does not wait for real time, so a backend whose
// worker answers in real time would answer after a different number of frames each run. This
// wrapper gives the worker the real time it needs: every answer is delivered in the frame after
// its request, never sooner and never later, and a scripted run replays the same way each time.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/cloud.h"

namespace pa {

class FramePacedCloud final : public CloudBackend {
 public:
  // `currentFrame` counts the frames of the run (the engine's frame count).
  FramePacedCloud(CloudBackend& inner, std::function<int()> currentFrame)
      : inner_(inner), currentFrame_(std::move(currentFrame)) {}

  void SetResponseValidation(bool on) override { inner_.SetResponseValidation(on); }
  void SignUp(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogIn(const std::string& userName, const std::string& password, DoneCallback done) override;
  void LogOut(DoneCallback done) override;
  const CloudUser* currentUser() const override { return inner_.currentUser(); }
  void Find(const CloudQuery& query, FindCallback done) override;
  void Fetch(CloudObjectPtr object, DoneCallback done) override;
  void Save(CloudObjectPtr object, DoneCallback done) override;
  int AddRegistrationHandler(RegistrationHandler handler) override {
    return inner_.AddRegistrationHandler(std::move(handler));
  }
  int AddNotificationHandler(NotificationHandler handler) override {
    return inner_.AddNotificationHandler(std::move(handler));
  }
  void RemoveHandler(int id) override { inner_.RemoveHandler(id); }

  // Waits (30 s at most) for the answers to every earlier frame's requests, then delivers
  // them in the order they came.
  void Pump() override;

 private:
  struct Held {
    int frame;
    std::function<void()> deliver;
  };

  std::uint64_t Open();
  void Close(std::uint64_t ticket, std::function<void()> deliver);
  DoneCallback Track(DoneCallback done);
  bool Waiting(int frame) const;

  CloudBackend& inner_;
  std::function<int()> currentFrame_;
  std::map<std::uint64_t, int> open_;  // ticket -> frame of the request
  std::vector<Held> held_;
  std::uint64_t lastTicket_ = 0;
};

}  // namespace pa
