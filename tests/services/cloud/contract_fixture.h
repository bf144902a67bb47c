#pragma once

// What the contract suite needs of a backend kind: fresh clients (each a separate "device"
// sharing one backend) and the operators' rights to prepare records.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud.h"
#include "services/cloud/cloud_admin.h"

namespace pa::cloud::testing {

class BackendKind {
 public:
  virtual ~BackendKind() = default;
  // Empty when the kind can run here; otherwise why not (the test is skipped).
  virtual std::string Unavailable() const { return {}; }
  virtual void SetUp() = 0;
  virtual void TearDown() {}
  virtual std::unique_ptr<CloudBackend> NewClient() = 0;
  // A client of a backend that is not running, or null when the kind has no such thing.
  virtual std::unique_ptr<CloudBackend> DeadClient() = 0;
  virtual CloudAdmin& Admin() = 0;
};

std::unique_ptr<BackendKind> MakeEmbeddedKind();
// The embedded backend doing its work inside Pump(), as in a build without threads.
std::unique_ptr<BackendKind> MakeEmbeddedInPumpKind();
std::unique_ptr<BackendKind> MakeParseKind();

// Pumps `backend` until `done` holds or 30 s pass; false on the time-out.
bool PumpUntil(CloudBackend& backend, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(30));

// Synchronous forms for tests; each fails the test on a time-out.
CloudError Call(CloudBackend& backend,
                const std::function<void(CloudBackend::DoneCallback)>& start);
CloudError SignUp(CloudBackend& backend, const std::string& name, const std::string& password);
CloudError LogIn(CloudBackend& backend, const std::string& name, const std::string& password);
CloudError Save(CloudBackend& backend, const CloudObjectPtr& object);
CloudError Fetch(CloudBackend& backend, const CloudObjectPtr& object);
CloudError Find(CloudBackend& backend, const CloudQuery& query, std::vector<CloudObjectPtr>& found);

// A name no other test of this run (or an earlier run on the same server) uses.
std::string UniqueName(const std::string& prefix);

}  // namespace pa::cloud::testing
