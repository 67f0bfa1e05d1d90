#pragma once
// The content steps the online panel runs around a login while patching is on: the check of the game host's
// content before the front door opens, and the premium download that holds back the first roster of a login.
// The default has neither step: it resumes at once, applies the roster at once and wipes the credentials it was
// handed. A patched build uses OnlinePatchGate.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/SecretBytes.h"
#include "protocol/OnlineSession.h"

namespace Kelvox::Network {

class PatchGate {
 public:
  using Resume = std::function<void()>;
  using ApplyRoster = std::function<void(const OnlineSession::Update&)>;

  virtual ~PatchGate() = default;

  // Checks the content of `host`, then runs `resume`; a step already running makes this do nothing.
  virtual void CheckPatch(std::string host, Resume resume) = 0;
  // Fetches the account's premium content, then applies the held roster; the login and password are moved in
  // and wiped once used.
  virtual void PreparePremiumRoster(OnlineSession::Update roster, std::string host, Platform::SecretBytes login,
                                    Platform::SecretBytes password, ApplyRoster apply) = 0;
  // A roster that arrives while the premium step holds one replaces it, so the newest is the one applied; false
  // when no step holds a roster.
  virtual bool HoldRoster(const OnlineSession::Update& roster) = 0;
  // Ends both steps and the premium session: stops the running step (its content routine then calls nothing),
  // closes its screen and forgets what it held.
  virtual void ClearPatchSession() = 0;
  virtual bool Running() const = 0;

  static std::unique_ptr<PatchGate> Immediate();

 protected:
  PatchGate() = default;
  PatchGate(const PatchGate&) = default;
  PatchGate& operator=(const PatchGate&) = default;
};

}  // namespace Kelvox::Network
