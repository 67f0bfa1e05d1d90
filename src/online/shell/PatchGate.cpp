/*
 * Provides the gate for a login without content steps: each callback runs inside the call that
 * receives it, so no roster is held and no step is ever running.
 */
#include "online/shell/PatchGate.h"

#include <utility>

namespace Kelvox::Network {

namespace {

class ImmediateGate final : public PatchGate {
 public:
  void CheckPatch(std::string /*host*/, Resume resume) override {
    if (resume) resume();
  }
  void PreparePremiumRoster(OnlineSession::Update roster, std::string /*host*/, Platform::SecretBytes login,
                            Platform::SecretBytes password, ApplyRoster apply) override {
    // Wiped before the callback, so the credentials are gone whatever apply does.
    login.Wipe();
    password.Wipe();
    if (apply) apply(roster);
  }
  bool HoldRoster(const OnlineSession::Update& /*roster*/) override { return false; }
  void ClearPatchSession() override {}
  bool Running() const override { return false; }
};

}  // namespace

std::unique_ptr<PatchGate> PatchGate::Immediate() { return std::make_unique<ImmediateGate>(); }

}  // namespace Kelvox::Network
